#pragma once
// The recording of a capture's sink: its monitor, read over a connection and a loop thread of its own
// ("Auralin (enregistrement)"), so that whatever other clients make the server say about their streams, and
// whatever that costs the capture's own loop thread, the recording's fragments are taken as they come. Each run
// of frames goes to the reader as the server's queue gives it, counted on the way (`ComptageLecture`), on the
// recording's loop thread.
//
// Opened corked: nothing reaches a reader before `demarre`. Destroyed off the loop thread, lock not held; once
// the destructor has taken the lock, no run reaches the reader any more.

#include "plateforme/ComptageLecture.hpp"
#include "plateforme/ConnexionPulse.hpp"
#include "plateforme/PriseSon.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <pulse/stream.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace AuralinPlateforme {

class EnregistrementPulse {
public:
    // Connects (the server named by PULSE_SERVER, or the user's own).
    EnregistrementPulse();
    ~EnregistrementPulse();
    EnregistrementPulse(const EnregistrementPulse&) = delete;
    EnregistrementPulse& operator=(const EnregistrementPulse&) = delete;

    // Opens the recording of source `moniteur` as float32 stereo at `frequence`, in fragments of about
    // `fragment`, corked, and gives the format the server delivers. 0, or libpulse's error number; a failed
    // opening leaves no recording, and a recording opens once only.
    std::int32_t ouvre(const std::string& moniteur, std::uint32_t frequence, Auralin::Duree fragment,
                       FormatPrise& format);
    // Delivers every run to `lecteur` from now on, which must outlive this object. 0, or libpulse's error
    // number.
    std::int32_t demarre(LecteurPrise& lecteur);

private:
    friend struct RelaisEnregistrementPulse;
    // Lock held: the loop never enters the recording again, and the stream is gone.
    void ferme() noexcept;
    // On the loop thread.
    void surDonnees();
    void surTemps();

    ConnexionPulse connexion_;
    pa_stream* flux_ = nullptr;
    std::atomic<LecteurPrise*> lecteur_ = nullptr;
    // The loop thread's own once the recording runs.
    ComptageLecture comptage_;
};

} // namespace AuralinPlateforme
