/*
 * Pulls converted audio out of a platform resampler that in turn asks this class for its input.
 * The owner sets a run of frames or marks the end of the stream, then calls for output repeatedly;
 * during each such call the resampler calls back to take frames from the pending run. The status
 * it returns tells whether the run is used up, the stream drained or the conversion failed.
 */
#include "airplay/Audio/AudioConvertisseur.hpp"

#include "airplay/Audio/AudioFormatAirPlay.hpp"
#include "airplay/Audio/AudioToolboxCommun.hpp"
#include "fondation/Nombres.hpp"

#include <algorithm>
#include <cmath>

namespace AuralinAirPlay {

AudioConvertisseur::AudioConvertisseur(const FormatEntree& format) : format_(format) {
    if (format.canaux != 1 && format.canaux != 2)
        throw ErreurAirPlay::audio("format d'entrée à " + Auralin::texteEntier(format.canaux) + " canaux, 1 ou 2 attendus");
    // The finite test is needed for NaN, which would pass both range comparisons because each of
    // them is false for it.
    if (!std::isfinite(format.frequence) || format.frequence < AudioFormatAirPlay::frequenceEntreeMinimale ||
        format.frequence > AudioFormatAirPlay::frequenceEntreeMaximale)
        throw ErreurAirPlay::audio("fréquence d'entrée " + Auralin::texteDouble(format.frequence) +
                                   " Hz hors de 8 000 à 192 000 Hz");
    const AuralinPlateforme::StatutAudio statut = AuralinPlateforme::ConvertisseurPCM::cree(
        format.frequence, static_cast<int>(format.canaux), convertisseur_);
    if (statut != AuralinPlateforme::Statut::succes)
        throw ErreurAirPlay::audio("création du convertisseur : statut " + AudioToolboxCommun::texte(statut));
    if (!convertisseur_) throw ErreurAirPlay::audio("création du convertisseur : aucun convertisseur rendu");
}

void AudioConvertisseur::donneEntree(const float* entree, std::int64_t images) noexcept {
    // Replaces whatever was left of the previous run and also cancels a pending end of stream.
    entree_ = entree;
    imagesRestantes_ = images;
    finDeFlux_ = false;
}

void AudioConvertisseur::termineFlux() noexcept {
    entree_ = nullptr;
    imagesRestantes_ = 0;
    finDeFlux_ = true;
}

void AudioConvertisseur::reinitialise() noexcept {
    convertisseur_->reinitialise();
    entree_ = nullptr;
    imagesRestantes_ = 0;
    finDeFlux_ = false;
}

ResultatAudio<AudioConvertisseur::Production> AudioConvertisseur::produis(std::int16_t* vers,
                                                                          std::int64_t capacite) noexcept {
    const auto [images, statut] = convertisseur_->remplis(*this, vers, static_cast<std::size_t>(capacite));
    const auto n = static_cast<std::int64_t>(images);
    // The wait status comes from the callback below when its input has run out, so it is a normal
    // outcome here. The n frames already written still count.
    if (statut == AudioToolboxCommun::statutAttente) return Production{n, true};
    if (statut != AuralinPlateforme::Statut::succes)
        return echoue("conversion : statut " + AudioToolboxCommun::texte(statut));
    // While draining, a buffer that is not filled means that nothing is left: 100 frames for a
    // capacity of 352 finish the stream and reset the converter for the next one. A buffer filled
    // exactly proves nothing, so the caller must ask again.
    if (finDeFlux_ && n < capacite) {
        reinitialise();
        return Production{n, true};
    }
    // Success without a single frame would leave a caller that loops until the input is used up
    // turning forever, so it is an error.
    if (n == 0) return echoue("conversion : le convertisseur ne rend rien");
    return Production{n, false};
}

ErreurAirPlay AudioConvertisseur::echoue(std::string quoi) noexcept {
    reinitialise();
    return ErreurAirPlay::audio(std::move(quoi));
}

AuralinPlateforme::ApportImages<float> AudioConvertisseur::fournis(std::size_t imagesDemandees) noexcept {
    if (imagesRestantes_ >= 1 && entree_ != nullptr) {
        const auto k = std::min(imagesRestantes_, static_cast<std::int64_t>(imagesDemandees));
        // The start is kept before the cursor moves. With 1000 stereo frames pending and 400 asked
        // for, the answer points at the old start, the cursor advances by 800 floats and 600
        // frames remain.
        const float* donnees = entree_;
        entree_ += k * format_.canaux;
        imagesRestantes_ -= k;
        return {AuralinPlateforme::Statut::succes, donnees, static_cast<std::size_t>(k)};
    }
    // With no input pending, an empty answer with success ends the stream; the wait status keeps the
    // resampler's state for the next input.
    return {finDeFlux_ ? AuralinPlateforme::Statut::succes : AudioToolboxCommun::statutAttente, nullptr, 0};
}

} // namespace AuralinAirPlay
