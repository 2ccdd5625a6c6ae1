/*
 * Turns interleaved 16-bit samples into ALAC packets through libavcodec, one packet per call.
 * Creation checks the format, opens the encoder, then derives the cookie and a reusable planar
 * frame from it. Each fill pulls samples from the source into that frame until it is whole or the
 * input ends, then encodes it. The count of waiting frames carries over between fills, so an
 * interrupted one resumes where it stopped.
 */
#include "plateforme/CompresseurALAC.hpp"

#include "plateforme/AtomeALAC.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/macros.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace AuralinPlateforme {

namespace {

// Most significant byte first: 4096 on 4 bytes gives 00 00 10 00. Bits above the given width are
// dropped.
void ecrisGrosBoutiste(std::uint8_t* position, std::uint32_t valeur, int octets) noexcept {
    for (int i = 0; i < octets; ++i) position[i] = static_cast<std::uint8_t>(valeur >> (8 * (octets - 1 - i)));
}

// Offsets inside the 24-byte configuration.
constexpr std::size_t positionLongueurTrame = 0;
constexpr std::size_t positionPlusLongueSerie = 10;
constexpr std::size_t positionTailleMaximale = 12;
constexpr std::size_t positionDebitMoyen = 16;
constexpr std::uint32_t plusLongueSerieUsuelle = 255;
// What libavcodec's own frame buffers give each plane.
constexpr int alignementPlan = 64;

} // namespace

StatutAudio CompresseurALAC::cree(double frequence, int canaux, int imagesParPaquet,
                                  std::unique_ptr<CompresseurALAC>& resultat) noexcept {
    // Written as a negated range so that NaN is refused too. The upper bound and the whole-number
    // test make the later cast to int exact; 44100.5 is refused.
    if ((canaux != 1 && canaux != 2) || !(frequence >= 1 && frequence <= std::numeric_limits<int>::max()) ||
        frequence != std::floor(frequence) || imagesParPaquet < 1 || imagesParPaquet > 4096)
        return Statut::formatRefuse;
    std::unique_ptr<CompresseurALAC> compresseur(new (std::nothrow) CompresseurALAC);
    if (!compresseur) return Statut::codecIndisponible;
    // On failure the destructor releases whatever was already allocated, and the caller's pointer
    // keeps its former value.
    if (const StatutAudio statut = compresseur->ouvre(frequence, canaux, imagesParPaquet); statut != Statut::succes)
        return statut;
    resultat = std::move(compresseur);
    return Statut::succes;
}

StatutAudio CompresseurALAC::ouvre(double frequence, int canaux, int imagesParPaquet) noexcept {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_ALAC);
    // Each pointer goes straight into its member, so the destructor finds it whichever allocation
    // fails.
    if (codec == nullptr || (contexte_ = avcodec_alloc_context3(codec)) == nullptr ||
        (trame_ = av_frame_alloc()) == nullptr || (paquet_ = av_packet_alloc()) == nullptr)
        return Statut::codecIndisponible;
    canaux_ = canaux;
    contexte_->sample_fmt = AV_SAMPLE_FMT_S16P;
    contexte_->sample_rate = static_cast<int>(frequence);
    av_channel_layout_default(&contexte_->ch_layout, canaux);
    if (const int statut = avcodec_open2(contexte_, codec, nullptr); statut < 0) return statut;
    // The copy below reads at a fixed offset, so an extradata of any other size is refused first.
    if (contexte_->extradata == nullptr || static_cast<std::size_t>(contexte_->extradata_size) != AtomeALAC::taille)
        return Statut::parametreRefuse;
    // Only now does the encoder take a frame size other than its own 4096.
    contexte_->frame_size = imagesParPaquet;

    std::array<std::uint8_t, AtomeALAC::tailleConfiguration> configuration{};
    std::memcpy(configuration.data(), contexte_->extradata + AtomeALAC::debutConfiguration, configuration.size());
    ecrisGrosBoutiste(&configuration[positionLongueurTrame], static_cast<std::uint32_t>(imagesParPaquet), 4);
    ecrisGrosBoutiste(&configuration[positionPlusLongueSerie], plusLongueSerieUsuelle, 2);
    ecrisGrosBoutiste(&configuration[positionTailleMaximale], 0, 4);
    ecrisGrosBoutiste(&configuration[positionDebitMoyen], 0, 4);
    cookie_ = AtomeALAC::enveloppe(configuration);

    // Format, sample count and layout must be set before the allocation, which sizes the planes
    // from the sample count.
    trame_->format = AV_SAMPLE_FMT_S16P;
    trame_->sample_rate = contexte_->sample_rate;
    trame_->nb_samples = imagesParPaquet;
    if (const int statut = av_channel_layout_copy(&trame_->ch_layout, &contexte_->ch_layout); statut < 0) return statut;
    return alloueTrame();
}

// Every plane in one buffer: the encoder takes a reference to each buffer of the frame it is sent, one
// allocation per buffer and per block.
StatutAudio CompresseurALAC::alloueTrame() noexcept {
    // Each plane is rounded up to the alignment: 100 mono or stereo frames take 200 bytes per
    // channel, hence a plane of 256, and the second channel starts at byte 256.
    const int plan = FFALIGN(trame_->nb_samples * static_cast<int>(sizeof(std::int16_t)), alignementPlan);
    trame_->buf[0] = av_buffer_alloc(static_cast<std::size_t>(plan * canaux_));
    if (trame_->buf[0] == nullptr) return AVERROR(ENOMEM);
    for (int canal = 0; canal < canaux_; ++canal)
        trame_->data[canal] = trame_->buf[0]->data + plan * canal;
    trame_->extended_data = trame_->data;
    trame_->linesize[0] = plan;
    return Statut::succes;
}

CompresseurALAC::~CompresseurALAC() {
    // These functions accept null pointers, which a creation that failed midway leaves behind.
    av_packet_free(&paquet_);
    av_frame_free(&trame_);
    avcodec_free_context(&contexte_);
}

int CompresseurALAC::imagesParPaquet() const noexcept { return contexte_->frame_size; }

std::size_t CompresseurALAC::tailleMaximalePaquet() const noexcept {
    // The encoder stores a frame without compression when compressing would not make it smaller; 64 bytes
    // cover the element headers of every channel pair and the end tag.
    constexpr std::size_t entetes = 64;
    // For 4096 stereo frames: 4096 * 2 * 2 + 64 = 16448 bytes.
    return static_cast<std::size_t>(imagesParPaquet()) * static_cast<std::size_t>(canaux_) * sizeof(std::int16_t) +
           entetes;
}

Remplissage CompresseurALAC::remplis(SourceImages<std::int16_t>& source, std::span<std::uint8_t> sortie,
                                     std::size_t& taillePaquet) noexcept {
    taillePaquet = 0;
    const auto parPaquet = static_cast<std::size_t>(imagesParPaquet());
    while (imagesEnAttente_ < parPaquet) {
        if (imagesEnAttente_ == 0) {
            // The encoder may still hold the previous frame's buffer: write into one of our own, whole again
            // after a shorter last frame.
            trame_->nb_samples = imagesParPaquet();
            if (const int statut = av_frame_make_writable(trame_); statut < 0) return {0, statut};
        }
        const auto apport = source.fournis(parPaquet - imagesEnAttente_);
        // The waiting count is left alone, so samples already stored stay in the frame for the
        // next call.
        if (apport.statut != Statut::succes) return {0, apport.statut};
        // End of input: with nothing waiting, success with zero packets tells the caller it is
        // over; otherwise the partial frame is encoded.
        if (apport.images == 0 || apport.donnees == nullptr) {
            if (imagesEnAttente_ == 0) return {0, Statut::succes};
            break;
        }
        // The bound keeps a source that gives more than it was asked for from writing past the
        // planes.
        range(apport.donnees, std::min(apport.images, parPaquet - imagesEnAttente_));
    }
    return encode(sortie, taillePaquet);
}

// Splits interleaved samples into planes, after those already waiting. In stereo, channel 1 takes
// images[1], images[3], images[5] and so on.
void CompresseurALAC::range(const std::int16_t* images, std::size_t nombre) noexcept {
    for (int canal = 0; canal < canaux_; ++canal) {
        auto* plan = reinterpret_cast<std::int16_t*>(trame_->extended_data[canal]) + imagesEnAttente_;
        for (std::size_t i = 0; i < nombre; ++i) plan[i] = images[i * static_cast<std::size_t>(canaux_) + static_cast<std::size_t>(canal)];
    }
    imagesEnAttente_ += nombre;
}

Remplissage CompresseurALAC::encode(std::span<std::uint8_t> sortie, std::size_t& taillePaquet) noexcept {
    trame_->nb_samples = static_cast<int>(imagesEnAttente_);
    // Reset before sending: whatever the outcome, these frames are spent and the next fill starts
    // an empty frame.
    imagesEnAttente_ = 0;
    if (const int statut = avcodec_send_frame(contexte_, trame_); statut < 0) return {0, statut};
    // One packet is expected for each frame sent, so even a request for more input is returned as
    // an error.
    if (const int statut = avcodec_receive_packet(contexte_, paquet_); statut < 0) return {0, statut};
    const auto taille = static_cast<std::size_t>(paquet_->size);
    const bool tient = taille <= sortie.size();
    if (tient) std::memcpy(sortie.data(), paquet_->data, taille);
    // Released before the size verdict, so that both outcomes leave the packet empty for reuse.
    av_packet_unref(paquet_);
    if (!tient) return {0, Statut::sortieTropPetite};
    taillePaquet = taille;
    return {1, Statut::succes};
}

} // namespace AuralinPlateforme
