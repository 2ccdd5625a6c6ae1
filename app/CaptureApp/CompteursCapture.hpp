#pragma once
// A snapshot of a capture's counters and level meter.

#include <cstdint>

namespace Auralin {

struct CompteursCapture {
    double frequence = 0;           // Hz
    std::int64_t appels = 0;        // reading cycles received
    std::int64_t imagesEcrites = 0; // frames the sender took
    std::int64_t imagesPerdues = 0; // frames lost while writing was open
    std::int64_t imagesEcartees = 0; // frames set aside while writing was closed (skipped ones included)
    std::int64_t imagesSauteesParLeServeur = 0; // of the lost frames, those the sound server never delivered
    double dureeMaxEcritMicrosecondes = 0;
    double niveauDBFS = -200; // RMS of the last complete one-second window
    double crete = 0;         // highest absolute sample since creation, 1.0 = full scale
    double creteDBFS = -200;

    friend bool operator==(const CompteursCapture&, const CompteursCapture&) = default;
};

} // namespace Auralin
