#pragma once
// How the audio converters pull their input: the converter asks its source for some frames (or one
// packet), the source points at what it gives, in place and without a copy, and the data stays valid until
// the source is asked again or the fill returns. A source that returns a non-zero status stops the fill at
// once: the fill returns what it produced so far with that status. A source that gives nothing with success
// says the input has ended, and the converter drains what it still holds.

#include "plateforme/StatutAudio.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace AuralinPlateforme {

// Interleaved frames of `Echantillon`, as many channels per frame as the converter was created with.
template <typename Echantillon> struct ApportImages {
    StatutAudio statut = Statut::succes;
    const Echantillon* donnees = nullptr;
    std::size_t images = 0;
};

template <typename Echantillon> class SourceImages {
public:
    virtual ApportImages<Echantillon> fournis(std::size_t imagesDemandees) noexcept = 0;

protected:
    ~SourceImages() = default;
};

// One compressed packet; an empty packet with success ends the input.
struct ApportPaquet {
    StatutAudio statut = Statut::succes;
    std::span<const std::uint8_t> paquet;
};

class SourcePaquets {
public:
    virtual ApportPaquet fournis() noexcept = 0;

protected:
    ~SourcePaquets() = default;
};

// What one fill produced: frames (or packets) written, and the status that ended it.
struct Remplissage {
    std::size_t quantite = 0;
    StatutAudio statut = Statut::succes;
};

} // namespace AuralinPlateforme
