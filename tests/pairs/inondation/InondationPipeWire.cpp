// A native PipeWire client that keeps many playback streams that are never linked, as a program may (a
// browser's tabs, a game's sound pool): each stream is connected without autoconnect and inactive, so that
// the session manager never links it, and the pulse server shows it as a sink input without a sink. With a
// period, one property of each stream changes once per period, the streams' changes spread evenly over it:
// every change is an event to every pulse subscriber.
//
//   inondation-pipewire STREAMS [PERIOD_MS]
//
// Says "pret STREAMS" on its standard output once the server holds every stream, then runs until killed.
// Follows PIPEWIRE_RUNTIME_DIR / XDG_RUNTIME_DIR like every PipeWire client.

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Inondation {
    pw_main_loop* boucle = nullptr;
    std::vector<pw_stream*> flux;
    std::vector<spa_hook> ecoutes;
    std::size_t prets = 0;
    bool annonce = false;
    // The next stream to change, and how many changes so far.
    std::size_t suivant = 0;
    unsigned long tour = 0;
    std::size_t parTic = 1;
};

void surEtat(void* donnees, pw_stream_state, pw_stream_state etat, const char* erreur) {
    auto& inondation = *static_cast<Inondation*>(donnees);
    if (etat == PW_STREAM_STATE_ERROR) {
        std::fprintf(stderr, "inondation-pipewire : flux en erreur : %s\n", erreur != nullptr ? erreur : "?");
        pw_main_loop_quit(inondation.boucle);
        return;
    }
    if (etat != PW_STREAM_STATE_PAUSED || inondation.annonce) return;
    if (++inondation.prets < inondation.flux.size()) return;
    inondation.annonce = true;
    std::printf("pret %zu\n", inondation.flux.size());
    std::fflush(stdout);
}

const pw_stream_events evenements = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = &surEtat;
    return e;
}();

void surTic(void* donnees, std::uint64_t) {
    auto& inondation = *static_cast<Inondation*>(donnees);
    for (std::size_t k = 0; k < inondation.parTic; ++k) {
        const auto nom = "inondation " + std::to_string(inondation.suivant) + " tour " +
                         std::to_string(inondation.tour++);
        const spa_dict_item element = SPA_DICT_ITEM_INIT(PW_KEY_MEDIA_NAME, nom.c_str());
        const spa_dict dictionnaire = SPA_DICT_INIT(&element, 1);
        pw_stream_update_properties(inondation.flux[inondation.suivant], &dictionnaire);
        inondation.suivant = (inondation.suivant + 1) % inondation.flux.size();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage : inondation-pipewire FLUX [PERIODE_MS]\n");
        return 2;
    }
    const auto nombre = std::strtoul(argv[1], nullptr, 10);
    const auto periodeMs = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 0;
    if (nombre == 0) return 2;
    pw_init(&argc, &argv);
    Inondation inondation;
    inondation.boucle = pw_main_loop_new(nullptr);
    auto* contexte = pw_context_new(pw_main_loop_get_loop(inondation.boucle), nullptr, 0);
    auto* coeur = pw_context_connect(contexte, nullptr, 0);
    if (coeur == nullptr) {
        std::fprintf(stderr, "inondation-pipewire : pas de serveur PipeWire\n");
        return 1;
    }
    inondation.flux.resize(nombre);
    inondation.ecoutes.resize(nombre);
    for (std::size_t k = 0; k < nombre; ++k) {
        auto* proprietes = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                             PW_KEY_MEDIA_ROLE, "Music", PW_KEY_APP_NAME, "inondation", nullptr);
        pw_properties_setf(proprietes, PW_KEY_NODE_NAME, "inondation-%zu", k);
        inondation.flux[k] = pw_stream_new(coeur, "inondation", proprietes);
        pw_stream_add_listener(inondation.flux[k], &inondation.ecoutes[k], &evenements, &inondation);
        std::uint8_t octets[1024];
        spa_pod_builder constructeur = SPA_POD_BUILDER_INIT(octets, sizeof(octets));
        spa_audio_info_raw format{};
        format.format = SPA_AUDIO_FORMAT_F32;
        format.rate = 48000;
        format.channels = 2;
        format.position[0] = SPA_AUDIO_CHANNEL_FL;
        format.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod* parametres[1] = {spa_format_audio_raw_build(&constructeur, SPA_PARAM_EnumFormat, &format)};
        // Neither autoconnect nor active: the session manager leaves it alone.
        pw_stream_connect(inondation.flux[k], PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_INACTIVE | PW_STREAM_FLAG_MAP_BUFFERS),
                          parametres, 1);
    }
    if (periodeMs > 0) {
        // One tick per millisecond at most, each changing as many streams as the period spreads onto it.
        const auto ticUs = std::max<unsigned long>(1000, periodeMs * 1000 / nombre);
        inondation.parTic = std::max<std::size_t>(1, nombre * ticUs / (periodeMs * 1000));
        auto* tic = pw_loop_add_timer(pw_main_loop_get_loop(inondation.boucle), &surTic, &inondation);
        timespec intervalle{static_cast<time_t>(ticUs / 1000000), static_cast<long>(ticUs % 1000000) * 1000};
        pw_loop_update_timer(pw_main_loop_get_loop(inondation.boucle), tic, &intervalle, &intervalle, false);
    }
    pw_main_loop_run(inondation.boucle);
    return 1;
}
