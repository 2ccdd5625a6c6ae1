/*
 * Decodes ALAC frames through a platform decompressor that pulls its input. Each call stores a
 * view of the frame, asks for a packet's worth of output, and the decompressor calls back to
 * collect that frame once. The configuration is handed over as its 24-byte cookie at construction,
 * before any frame.
 */
#include "airplay/Audio/AudioDecodeurALAC.hpp"

#include "airplay/Audio/AudioFormatAirPlay.hpp"
#include "airplay/Audio/AudioToolboxCommun.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

namespace AuralinAirPlay {

AudioDecodeurALAC::AudioDecodeurALAC(const AudioConfigurationALAC& configuration) {
    const AuralinPlateforme::StatutAudio creation =
        AuralinPlateforme::DecompresseurALAC::cree(decompresseur_);
    if (creation != AuralinPlateforme::Statut::succes)
        throw ErreurAirPlay::audio("création du décodeur ALAC : statut " + AudioToolboxCommun::texte(creation));
    if (!decompresseur_) throw ErreurAirPlay::audio("création du décodeur ALAC : aucun convertisseur rendu");
    const AuralinPlateforme::StatutAudio cookie = decompresseur_->regleConfiguration(configuration.cookie());
    if (cookie != AuralinPlateforme::Statut::succes)
        throw ErreurAirPlay::audio("cookie du décodeur ALAC : statut " + AudioToolboxCommun::texte(cookie));
}

std::int64_t AudioDecodeurALAC::decode(OctetsVue trame, std::int16_t* vers) {
    trame_ = trame;
    const auto [images, statut] =
        decompresseur_->remplis(*this, vers, static_cast<std::size_t>(AudioFormatAirPlay::imagesParPaquet));
    // The view points into the caller's memory, so it must not outlive this call even if the
    // decompressor never asked for it.
    trame_.reset();
    // The wait status is expected: it is the answer to a second request within the call, when the
    // single frame has already been given. The frames decoded up to then are valid.
    if (statut != AuralinPlateforme::Statut::succes && statut != AudioToolboxCommun::statutAttente) {
        decompresseur_->reinitialise();
        throw ErreurAirPlay::audio("décodage ALAC : statut " + AudioToolboxCommun::texte(statut));
    }
    return static_cast<std::int64_t>(images);
}

AuralinPlateforme::ApportPaquet AudioDecodeurALAC::fournis() noexcept {
    if (!trame_) return {AudioToolboxCommun::statutAttente, {}};
    const OctetsVue paquet = *trame_;
    // Cleared before returning, so that the same frame cannot be supplied twice.
    trame_.reset();
    return {AuralinPlateforme::Statut::succes, paquet};
}

} // namespace AuralinAirPlay
