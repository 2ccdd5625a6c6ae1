#include "airplay/Audio/AudioProducteurBlocs.hpp"

#include "airplay/Audio/AudioFormatAirPlay.hpp"

#include <algorithm>

namespace AuralinAirPlay {

namespace {

constexpr std::int64_t parBloc = AudioFormatAirPlay::imagesParPaquet;
constexpr std::int64_t canaux = AudioFormatAirPlay::canaux;
constexpr std::int64_t imagesAccumulables = 8 * parBloc;
constexpr std::int64_t imagesDeSilence = 1024;

} // namespace

AudioProducteurBlocs::AudioProducteurBlocs(const FormatEntree& format, AudioEncodage encodage,
                                           std::uint32_t premierHorodatage)
    : encodage_(encodage), prochainHorodatage_(premierHorodatage), convertisseur_(format),
      encodeur_(encodage == AudioEncodage::alac ? std::make_unique<AudioEncodeurALAC>() : nullptr),
      accumulation_(static_cast<std::size_t>(imagesAccumulables * canaux)),
      silence_(static_cast<std::size_t>(imagesDeSilence * format.canaux)) {
    bloc_.charge.reserve(static_cast<std::size_t>(
        encodeur_ ? encodeur_->capaciteSortie() : AudioFormatAirPlay::octetsPCMParPaquet));
}

std::optional<AudioConfigurationALAC> AudioProducteurBlocs::configurationALAC() const {
    if (!encodeur_) return std::nullopt;
    return encodeur_->configuration();
}

EchecAudio AudioProducteurBlocs::encode(const float* entree, std::int64_t images, RecepteurBlocs recois) noexcept {
    if (images < 1) return std::nullopt;
    convertisseur_.donneEntree(entree, images);
    return convertis(recois);
}

EchecAudio AudioProducteurBlocs::encodeSilence(std::int64_t images, RecepteurBlocs recois) noexcept {
    for (std::int64_t restantes = images; restantes > 0;) {
        const std::int64_t morceau = std::min(restantes, imagesDeSilence);
        convertisseur_.donneEntree(silence_.data(), morceau);
        if (auto echec = convertis(recois)) return echec;
        restantes -= morceau;
    }
    return std::nullopt;
}

EchecAudio AudioProducteurBlocs::termine(RecepteurBlocs recois) noexcept {
    convertisseur_.termineFlux();
    if (auto echec = convertis(recois)) return echec;
    if (imagesAccumulees_ == 0) return std::nullopt;
    std::fill(accumulation_.begin() + imagesAccumulees_ * canaux, accumulation_.begin() + parBloc * canaux, 0);
    imagesAccumulees_ = 0;
    return remetBloc(0, recois);
}

std::unique_ptr<AudioProducteurBlocs> AudioProducteurBlocs::cree(const FormatEntree& format, AudioEncodage encodage,
                                                                std::uint32_t premierHorodatage) {
    return std::make_unique<AudioProducteurBlocs>(format, encodage, premierHorodatage);
}

void AudioProducteurBlocs::vide(std::optional<std::uint32_t> prochainHorodatage) noexcept {
    convertisseur_.reinitialise();
    if (encodeur_) encodeur_->reinitialise();
    imagesAccumulees_ = 0;
    debutAPoser_ = true;
    if (prochainHorodatage) prochainHorodatage_ = *prochainHorodatage;
}

EchecAudio AudioProducteurBlocs::convertis(const RecepteurBlocs& recois) noexcept {
    for (;;) {
        const auto production = convertisseur_.produis(accumulation_.data() + imagesAccumulees_ * canaux,
                                                       imagesAccumulables - imagesAccumulees_);
        if (!production.estReussi()) return echoue(production.echec());
        const auto [images, epuise] = production.valeur();
        imagesAccumulees_ += images;
        imagesConverties_ += images;

        // Whole blocks are cut in place; only the remainder moves to the front.
        std::int64_t position = 0;
        for (; imagesAccumulees_ - position >= parBloc; position += parBloc)
            if (auto echec = remetBloc(position, recois)) return echec;
        std::copy(accumulation_.begin() + position * canaux, accumulation_.begin() + imagesAccumulees_ * canaux,
                  accumulation_.begin());
        imagesAccumulees_ -= position;

        if (epuise) return std::nullopt;
    }
}

EchecAudio AudioProducteurBlocs::remetBloc(std::int64_t position, const RecepteurBlocs& recois) noexcept {
    const std::int16_t* images = accumulation_.data() + position * canaux;
    if (encodeur_) {
        const auto trame = encodeur_->encode(images);
        if (!trame.estReussi()) return echoue(trame.echec());
        bloc_.charge.assign(trame.valeur().begin(), trame.valeur().end());
    } else {
        bloc_.charge.resize(static_cast<std::size_t>(AudioFormatAirPlay::octetsPCMParPaquet));
        for (std::int64_t i = 0; i < parBloc * canaux; ++i)
            ecrit(std::span(bloc_.charge), static_cast<std::size_t>(2 * i), images[i], OrdreOctets::grosBoutiste);
    }
    bloc_.horodatage = prochainHorodatage_;
    bloc_.debutDeFlux = debutAPoser_;
    debutAPoser_ = false;
    prochainHorodatage_ += static_cast<std::uint32_t>(parBloc); // wraps modulo 2^32, as RTP timestamps do
    ++blocsProduits_;
    if (auto echec = recois(bloc_)) return echoue(std::move(*echec));
    return std::nullopt;
}

EchecAudio AudioProducteurBlocs::echoue(ErreurAirPlay echec) noexcept {
    vide();
    return echec;
}

} // namespace AuralinAirPlay
