// A client of the pulse protocol that keeps many corked playback streams of the music role, as a program may
// keep players ready: the server's memory of where music goes makes each one where the last music stream was
// moved. With a period, one property of each stream changes once per period, the streams' changes spread
// evenly over it: every change is an event to every subscriber.
//
//   inondation-pulse STREAMS [PERIOD_MS]
//
// Says "pret STREAMS" on its standard output once every stream is ready, then runs until killed. Follows
// PULSE_SERVER like every client.

#include <pulse/mainloop.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Inondation {
    pa_mainloop* boucle = nullptr;
    pa_context* contexte = nullptr;
    std::vector<pa_stream*> flux;
    std::size_t nombre = 0;
    std::size_t prets = 0;
    unsigned long periodeMs = 0;
    pa_usec_t ticUs = 0;
    std::size_t parTic = 1;
    std::size_t suivant = 0;
    unsigned long tour = 0;
};

void echoue(Inondation& inondation, const char* quoi) {
    std::fprintf(stderr, "inondation-pulse : %s : %s\n", quoi, pa_strerror(pa_context_errno(inondation.contexte)));
    pa_mainloop_quit(inondation.boucle, 1);
}

void surTic(pa_mainloop_api* api, pa_time_event* evenement, const timeval*, void* donnees) {
    auto& inondation = *static_cast<Inondation*>(donnees);
    for (std::size_t k = 0; k < inondation.parTic; ++k) {
        pa_proplist* proprietes = pa_proplist_new();
        pa_proplist_sets(proprietes, PA_PROP_MEDIA_NAME,
                         ("inondation " + std::to_string(inondation.suivant) + " tour " +
                          std::to_string(inondation.tour++))
                             .c_str());
        if (auto* operation = pa_stream_proplist_update(inondation.flux[inondation.suivant], PA_UPDATE_REPLACE,
                                                        proprietes, nullptr, nullptr))
            pa_operation_unref(operation);
        pa_proplist_free(proprietes);
        inondation.suivant = (inondation.suivant + 1) % inondation.flux.size();
    }
    timeval prochain{};
    api->time_restart(evenement, pa_timeval_add(pa_gettimeofday(&prochain), inondation.ticUs));
}

void surEtatFlux(pa_stream* flux, void* donnees) {
    auto& inondation = *static_cast<Inondation*>(donnees);
    const auto etat = pa_stream_get_state(flux);
    if (etat == PA_STREAM_FAILED) return echoue(inondation, "flux refusé");
    if (etat != PA_STREAM_READY || ++inondation.prets < inondation.nombre) return;
    std::printf("pret %zu\n", inondation.nombre);
    std::fflush(stdout);
    if (inondation.periodeMs == 0) return;
    timeval premier{};
    pa_mainloop_get_api(inondation.boucle)
        ->time_new(pa_mainloop_get_api(inondation.boucle),
                   pa_timeval_add(pa_gettimeofday(&premier), inondation.ticUs), &surTic, &inondation);
}

void surEtatContexte(pa_context* contexte, void* donnees) {
    auto& inondation = *static_cast<Inondation*>(donnees);
    const auto etat = pa_context_get_state(contexte);
    if (etat == PA_CONTEXT_FAILED || etat == PA_CONTEXT_TERMINATED) return echoue(inondation, "connexion perdue");
    if (etat != PA_CONTEXT_READY) return;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, 44100, 2};
    for (std::size_t k = 0; k < inondation.nombre; ++k) {
        pa_proplist* proprietes = pa_proplist_new();
        pa_proplist_sets(proprietes, PA_PROP_MEDIA_ROLE, "music");
        auto* flux = pa_stream_new_with_proplist(contexte, ("inondation " + std::to_string(k)).c_str(), &format,
                                                 nullptr, proprietes);
        pa_proplist_free(proprietes);
        if (flux == nullptr) return echoue(inondation, "flux impossible");
        inondation.flux.push_back(flux);
        pa_stream_set_state_callback(flux, &surEtatFlux, &inondation);
        if (pa_stream_connect_playback(flux, nullptr, nullptr, PA_STREAM_START_CORKED, nullptr, nullptr) < 0)
            return echoue(inondation, "connexion du flux");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage : inondation-pulse FLUX [PERIODE_MS]\n");
        return 2;
    }
    Inondation inondation;
    inondation.nombre = std::strtoul(argv[1], nullptr, 10);
    inondation.periodeMs = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 0;
    if (inondation.nombre == 0) return 2;
    if (inondation.periodeMs > 0) {
        // One tick per millisecond at most, each changing as many streams as the period spreads onto it.
        inondation.ticUs = std::max<pa_usec_t>(1000, inondation.periodeMs * 1000 / inondation.nombre);
        inondation.parTic =
            std::max<std::size_t>(1, inondation.nombre * inondation.ticUs / (inondation.periodeMs * 1000));
    }
    inondation.boucle = pa_mainloop_new();
    inondation.contexte = pa_context_new(pa_mainloop_get_api(inondation.boucle), "inondation");
    pa_context_set_state_callback(inondation.contexte, &surEtatContexte, &inondation);
    if (pa_context_connect(inondation.contexte, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        echoue(inondation, "pas de serveur");
        return 1;
    }
    int statut = 1;
    pa_mainloop_run(inondation.boucle, &statut);
    return statut;
}
