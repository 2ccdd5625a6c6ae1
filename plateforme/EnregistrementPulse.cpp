#include "plateforme/EnregistrementPulse.hpp"

#include <pulse/error.h>

#include <chrono>
#include <cmath>

namespace AuralinPlateforme {

struct RelaisEnregistrementPulse {
    static void donnees(pa_stream*, std::size_t, void* utilisateur) {
        static_cast<EnregistrementPulse*>(utilisateur)->surDonnees();
    }
    static void temps(pa_stream*, void* utilisateur) { static_cast<EnregistrementPulse*>(utilisateur)->surTemps(); }
    static void etat(pa_stream*, void* utilisateur) { static_cast<ConnexionPulse*>(utilisateur)->signale(); }
    static void succes(pa_stream*, int, void* utilisateur) { static_cast<ConnexionPulse*>(utilisateur)->signale(); }
};

EnregistrementPulse::EnregistrementPulse() : connexion_("Auralin (enregistrement)", false) {}

EnregistrementPulse::~EnregistrementPulse() {
    ConnexionPulse::Verrou verrou(connexion_);
    ferme();
}

void EnregistrementPulse::ferme() noexcept {
    if (flux_ != nullptr) {
        pa_stream_set_read_callback(flux_, nullptr, nullptr);
        pa_stream_set_latency_update_callback(flux_, nullptr, nullptr);
        pa_stream_set_state_callback(flux_, nullptr, nullptr);
        pa_stream_disconnect(flux_);
        pa_stream_unref(flux_);
        flux_ = nullptr;
    }
    lecteur_.store(nullptr);
}

std::int32_t EnregistrementPulse::ouvre(const std::string& moniteur, std::uint32_t frequence, Auralin::Duree fragment,
                                       FormatPrise& format) {
    ConnexionPulse::Verrou verrou(connexion_);
    if (flux_ != nullptr) return PA_ERR_BADSTATE;
    if (const int erreur = connexion_.attendsPret(); erreur != 0) return erreur;
    const pa_sample_spec voulu{PA_SAMPLE_FLOAT32NE, frequence, 2};
    flux_ = pa_stream_new(connexion_.contexte(), "Auralin", &voulu, nullptr);
    if (flux_ == nullptr) return connexion_.erreur();
    // A stream that failed to connect is no recording a later `demarre` could start.
    const auto echec = [this] {
        const auto erreur = connexion_.erreur();
        ferme();
        return erreur;
    };
    pa_stream_set_state_callback(flux_, &RelaisEnregistrementPulse::etat, &connexion_);
    // Each fragment costs the server several wake-ups (its sink thread, its main thread, our release of the
    // shared block): at 40 ms PulseAudio worked about 15 ms/s more for the capture, at 100 ms 7; PipeWire's
    // graph, whose quantum tops out at 2048 frames, ran twice as often for a fragment below that and not at
    // all more for one above it.
    const auto images = std::llround(frequence * std::chrono::duration<double>(fragment).count());
    const pa_buffer_attr attributs{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                   static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                   static_cast<std::uint32_t>(images * pa_frame_size(&voulu))};
    // ADJUST_LATENCY makes the fragment the monitor's latency, hence the sink's render period: without it the
    // sink keeps its own (up to 2 s) and the fragments would come in bursts of that. The price: a stream that
    // starts while the sink plays (a player's next track on a stream of its own) joins it a render or two
    // later; on PulseAudio two streams played back to back left 200 ms of silence between them, where a
    // reader of 10 ms fragments got 31 ms. No peak detection: the level is measured on the samples
    // themselves. The timing updates (every 1.5 s once settled) carry the read index that tells the frames
    // the server dropped.
    const auto drapeaux = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                                         PA_STREAM_START_CORKED | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(flux_, moniteur.c_str(), &attributs, drapeaux) < 0) return echec();
    for (;;) {
        const auto etat = pa_stream_get_state(flux_);
        if (etat == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(etat)) return echec();
        connexion_.attendsSignal();
    }
    const pa_sample_spec* recu = pa_stream_get_sample_spec(flux_);
    comptage_ = ComptageLecture(pa_frame_size(recu));
    format = {true, recu->format == PA_SAMPLE_FLOAT32NE,
              static_cast<std::uint32_t>(pa_sample_size(recu) * 8), recu->channels, static_cast<double>(recu->rate),
              true};
    return 0;
}

std::int32_t EnregistrementPulse::demarre(LecteurPrise& lecteur) {
    ConnexionPulse::Verrou verrou(connexion_);
    if (flux_ == nullptr) return PA_ERR_BADSTATE;
    lecteur_.store(&lecteur);
    pa_stream_set_read_callback(flux_, &RelaisEnregistrementPulse::donnees, this);
    pa_stream_set_latency_update_callback(flux_, &RelaisEnregistrementPulse::temps, this);
    connexion_.attends(pa_stream_cork(flux_, 0, &RelaisEnregistrementPulse::succes, &connexion_));
    if (!connexion_.pret() || pa_stream_get_state(flux_) != PA_STREAM_READY) return connexion_.erreur();
    return 0;
}

void EnregistrementPulse::surDonnees() {
    LecteurPrise* lecteur = lecteur_.load(std::memory_order_relaxed);
    const void* donnees = nullptr;
    std::size_t octets = 0;
    // Peeks until nothing is left: every call into libpulse makes system calls (its checks for a fork), and
    // asking for the readable size around the peeks would add a call per wake-up.
    for (;;) {
        if (pa_stream_peek(flux_, &donnees, &octets) < 0 || octets == 0) return;
        comptage_.prends(donnees, octets, lecteur);
        pa_stream_drop(flux_);
    }
}

// The overflow and underflow notifications concern playback streams only: what a recording misses shows in
// its read index alone.
void EnregistrementPulse::surTemps() {
    const pa_timing_info* temps = pa_stream_get_timing_info(flux_);
    if (temps != nullptr && temps->read_index_corrupt == 0)
        comptage_.recale(temps->read_index, lecteur_.load(std::memory_order_relaxed));
}

} // namespace AuralinPlateforme
