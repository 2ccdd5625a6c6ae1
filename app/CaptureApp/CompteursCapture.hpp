#pragma once
// A snapshot of a capture's counters and level meter.

#include "fondation/HorlogeContinue.hpp"

#include <cstdint>

namespace Auralin {

struct CompteursCapture {
    double frequence = 0;           // Hz
    std::int64_t appels = 0;        // reading cycles received
    std::int64_t imagesEcrites = 0; // frames the sender took
    std::int64_t imagesPerdues = 0; // frames lost while writing was open
    std::int64_t imagesEcartees = 0; // frames set aside while writing was closed (skipped ones included)
    // Of the lost frames: those the sound server never delivered (some of them may fall in a stop below and
    // count there), those the sender did not take (its buffer full, or it was not sending), and those beyond
    // what one run's copy holds (a recording of other than two channels, in runs over `VoieCapture::imagesMax`).
    std::int64_t imagesSauteesParLeServeur = 0;
    std::int64_t imagesRefuseesParLEnvoi = 0;
    std::int64_t imagesAuDelaDeLaCopie = 0;
    // Of the lost frames, the time the rooms got silence because the recording stopped coming (each stop
    // beyond the quarter second the sender waits for its input), the stop going on now included.
    std::int64_t imagesSansEnregistrement = 0;
    std::int64_t arretsEnregistrement = 0; // the recording's stops, the one going on now included
    Duree dureeArrets{};                   // how long they lasted, each from a run to the next
    Duree arretEnCours{};                  // how long the recording has not come, while stopped now; else 0
    double dureeMaxEcritMicrosecondes = 0;
    double niveauDBFS = -200; // RMS of the last complete one-second window
    double crete = 0;         // highest absolute sample since creation, 1.0 = full scale
    double creteDBFS = -200;

    friend bool operator==(const CompteursCapture&, const CompteursCapture&) = default;
};

} // namespace Auralin
