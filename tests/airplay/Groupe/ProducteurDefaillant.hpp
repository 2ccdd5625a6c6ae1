#pragma once
// Real block producers that fail on demand as a failing conversion does (a resampler error): the failing
// producer empties itself and gives the failure back, making no block of that input.

#include "airplay/Audio/AudioProducteurBlocs.hpp"

#include <memory>
#include <optional>

namespace AuralinTests {

using namespace AuralinAirPlay;

// The next `restantes` loads of the producers of `encodage` fail with `erreur`.
struct Pannes {
    AudioEncodage encodage = AudioEncodage::pcm;
    int restantes = 0;
    ErreurAirPlay erreur = ErreurAirPlay::audio("conversion : statut 3");

    std::optional<ErreurAirPlay> prochaine(AudioEncodage de) {
        if (de != encodage || restantes == 0) return std::nullopt;
        --restantes;
        return erreur;
    }
};

class ProducteurDefaillant final : public AudioProducteurBlocs {
public:
    ProducteurDefaillant(std::shared_ptr<Pannes> pannes, const FormatEntree& format, AudioEncodage encodage,
                         std::uint32_t premierHorodatage)
        : AudioProducteurBlocs(format, encodage, premierHorodatage), pannes_(std::move(pannes)) {}

    EchecAudio encode(const float* entree, std::int64_t images, RecepteurBlocs recois) noexcept override {
        if (auto panne = pannes_->prochaine(encodage())) return echoue(std::move(*panne));
        return AudioProducteurBlocs::encode(entree, images, recois);
    }
    EchecAudio encodeSilence(std::int64_t images, RecepteurBlocs recois) noexcept override {
        if (auto panne = pannes_->prochaine(encodage())) return echoue(std::move(*panne));
        return AudioProducteurBlocs::encodeSilence(images, recois);
    }

    static AudioProducteurBlocs::Fabrique fabrique(std::shared_ptr<Pannes> pannes) {
        return [pannes](const FormatEntree& format, AudioEncodage encodage, std::uint32_t premier) {
            return std::make_unique<ProducteurDefaillant>(pannes, format, encodage, premier);
        };
    }

private:
    EchecAudio echoue(ErreurAirPlay erreur) noexcept {
        vide();
        return erreur;
    }

    std::shared_ptr<Pannes> pannes_;
};

} // namespace AuralinTests
