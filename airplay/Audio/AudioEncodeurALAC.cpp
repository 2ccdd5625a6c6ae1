#include "airplay/Audio/AudioEncodeurALAC.hpp"

#include "airplay/Audio/AudioFormatAirPlay.hpp"
#include "airplay/Audio/AudioToolboxCommun.hpp"
#include "fondation/Nombres.hpp"

#include <algorithm>

namespace AuralinAirPlay {

namespace {
constexpr std::int64_t capaciteMinimale = 1472;
}

AudioEncodeurALAC::AudioEncodeurALAC() {
    const AuralinPlateforme::StatutAudio statut =
        AuralinPlateforme::CompresseurALAC::cree(AudioFormatAirPlay::frequence, AudioFormatAirPlay::canaux,
                                                 AudioFormatAirPlay::imagesParPaquet, compresseur_);
    if (statut != AuralinPlateforme::Statut::succes)
        throw ErreurAirPlay::audio("création de l'encodeur ALAC : statut " + AudioToolboxCommun::texte(statut));
    if (!compresseur_) throw ErreurAirPlay::audio("création de l'encodeur ALAC : aucun convertisseur rendu");
    if (compresseur_->imagesParPaquet() != AudioFormatAirPlay::imagesParPaquet)
        throw ErreurAirPlay::audio("l'encodeur ALAC impose " + Auralin::texteEntier(compresseur_->imagesParPaquet()) +
                                   " images par trame au lieu de 352");
    configuration_ = AudioConfigurationALAC::depuisCookie(compresseur_->cookie());
    sortie_.resize(static_cast<std::size_t>(
        std::max(static_cast<std::int64_t>(compresseur_->tailleMaximalePaquet()), capaciteMinimale)));
}

ResultatAudio<OctetsVue> AudioEncodeurALAC::encode(const std::int16_t* bloc) noexcept {
    bloc_ = bloc;
    imagesRestantes_ = AudioFormatAirPlay::imagesParPaquet;
    auto resultat = encodeBloc();
    bloc_ = nullptr;
    imagesRestantes_ = 0;
    return resultat;
}

ResultatAudio<OctetsVue> AudioEncodeurALAC::encodeBloc() noexcept {
    std::size_t taille = 0;
    const auto [paquets, statut] = compresseur_->remplis(*this, sortie_, taille);
    if (statut != AuralinPlateforme::Statut::succes && statut != AudioToolboxCommun::statutAttente) {
        compresseur_->reinitialise();
        return ErreurAirPlay::audio("encodage ALAC : statut " + AudioToolboxCommun::texte(statut));
    }
    if (paquets != 1 || imagesRestantes_ != 0) {
        compresseur_->reinitialise();
        return ErreurAirPlay::audio("encodage ALAC : " + Auralin::texteEntier(static_cast<std::int64_t>(paquets)) +
                                    " trame rendue, " + Auralin::texteEntier(imagesRestantes_) + " images non lues");
    }
    // The packet always starts the buffer; an empty one is no frame.
    if (taille == 0) return ErreurAirPlay::audio("encodage ALAC : trame de 0 octets à la position 0");
    return OctetsVue(sortie_).first(taille);
}

AuralinPlateforme::ApportImages<std::int16_t>
AudioEncodeurALAC::fournis(std::size_t imagesDemandees) noexcept {
    if (imagesRestantes_ < 1 || bloc_ == nullptr) return {AudioToolboxCommun::statutAttente, nullptr, 0};
    const auto k = std::min(imagesRestantes_, static_cast<std::int64_t>(imagesDemandees));
    const std::int16_t* donnees = bloc_;
    bloc_ += k * AudioFormatAirPlay::canaux;
    imagesRestantes_ -= k;
    return {AuralinPlateforme::Statut::succes, donnees, static_cast<std::size_t>(k)};
}

} // namespace AuralinAirPlay
