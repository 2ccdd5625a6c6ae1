/*
 * Packets are pulled from a source one at a time, decoded by libavcodec, and their two separate
 * channel planes interleaved into the caller's buffer. The calls have an order: creation allocates
 * the context, frame and packet, the configuration then opens the codec, and filling is refused
 * until that has succeeded. The frame, the packet and the padded input buffer are reused from one
 * packet to the next. Negative libavcodec errors are returned unchanged as statuses.
 */
#include "plateforme/DecompresseurALAC.hpp"

#include "plateforme/AtomeALAC.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>
#include <new>

namespace AuralinPlateforme {

StatutAudio DecompresseurALAC::cree(std::unique_ptr<DecompresseurALAC>& resultat) noexcept {
    // Owned from the start, so that a failure at a later allocation frees the earlier ones through
    // the destructor, whose libavcodec calls accept null pointers. The caller's pointer is
    // replaced only on success.
    std::unique_ptr<DecompresseurALAC> decompresseur(new (std::nothrow) DecompresseurALAC);
    if (!decompresseur) return Statut::codecIndisponible;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ALAC);
    if (codec == nullptr || (decompresseur->contexte_ = avcodec_alloc_context3(codec)) == nullptr ||
        (decompresseur->trame_ = av_frame_alloc()) == nullptr || (decompresseur->paquet_ = av_packet_alloc()) == nullptr)
        return Statut::codecIndisponible;
    resultat = std::move(decompresseur);
    return Statut::succes;
}

DecompresseurALAC::~DecompresseurALAC() {
    av_packet_free(&paquet_);
    av_frame_free(&trame_);
    avcodec_free_context(&contexte_);
}

StatutAudio DecompresseurALAC::regleConfiguration(std::span<const std::uint8_t> configuration) noexcept {
    // The size is checked first because taking a fixed-size span from a shorter one is undefined.
    if (ouvert_ || configuration.size() != AtomeALAC::tailleConfiguration) return Statut::parametreRefuse;
    const auto atome = AtomeALAC::enveloppe(configuration.first<AtomeALAC::tailleConfiguration>());
    // libavcodec owns and frees the extra data: it must come from its allocator, with zeroed padding.
    auto* extra = static_cast<std::uint8_t*>(av_mallocz(atome.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (extra == nullptr) return Statut::codecIndisponible;
    std::memcpy(extra, atome.data(), atome.size());
    // Releases any extra data the context still holds, such as from an earlier attempt that did
    // not open, before the pointer is overwritten.
    av_freep(&contexte_->extradata);
    contexte_->extradata = extra;
    contexte_->extradata_size = static_cast<int>(atome.size());
    if (const int statut = avcodec_open2(contexte_, nullptr, nullptr); statut < 0) return statut;
    ouvert_ = true;
    return Statut::succes;
}

// An empty packet ends the fill with the source's own status, and every exit reports the frames
// already written. The room left must hold a whole packet's frames: with a capacity of 1000 and
// packets of 352, two give 704, and the third, already pulled, stops the fill with
// Statut::sortieTropPetite.
Remplissage DecompresseurALAC::remplis(SourcePaquets& source, std::int16_t* sortie, std::size_t capacite) noexcept {
    if (!ouvert_) return {0, Statut::parametreRefuse};
    std::size_t ecrites = 0;
    while (ecrites < capacite) {
        const auto apport = source.fournis();
        if (apport.statut != Statut::succes || apport.paquet.empty()) return {ecrites, apport.statut};
        if (const StatutAudio statut = decode(apport.paquet, sortie, capacite, ecrites); statut != Statut::succes)
            return {ecrites, statut};
    }
    return {ecrites, Statut::succes};
}

StatutAudio DecompresseurALAC::decode(std::span<const std::uint8_t> paquet, std::int16_t* sortie,
                                      std::size_t capacite, std::size_t& ecrites) noexcept {
    try {
        tampon_.assign(paquet.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    } catch (const std::bad_alloc&) {
        return Statut::codecIndisponible;
    }
    std::ranges::copy(paquet, tampon_.begin());
    paquet_->data = tampon_.data();
    paquet_->size = static_cast<int>(paquet.size());
    const int envoi = avcodec_send_packet(contexte_, paquet_);
    // The packet only borrows the buffer's memory, so this resets its fields and frees nothing of
    // ours. libavcodec made its own copy when the packet was sent, having no reference count to
    // share.
    av_packet_unref(paquet_);
    if (envoi < 0) return envoi;
    for (;;) {
        const int statut = avcodec_receive_frame(contexte_, trame_);
        // The decoder wants more input: this packet has given all its frames, which is the normal
        // way out of the loop.
        if (statut == AVERROR(EAGAIN)) return Statut::succes;
        if (statut < 0) return statut;
        const auto images = static_cast<std::size_t>(trame_->nb_samples);
        const bool lisible = trame_->format == AV_SAMPLE_FMT_S16P && trame_->ch_layout.nb_channels == canauxSortie;
        // The caller keeps `ecrites` at or below `capacite`, so the subtraction cannot wrap.
        const bool tient = images <= capacite - ecrites;
        if (lisible && tient) {
            const auto* gauche = reinterpret_cast<const std::int16_t*>(trame_->extended_data[0]);
            const auto* droite = reinterpret_cast<const std::int16_t*>(trame_->extended_data[1]);
            for (std::size_t i = 0; i < images; ++i) {
                sortie[2 * (ecrites + i)] = gauche[i];
                sortie[2 * (ecrites + i) + 1] = droite[i];
            }
            ecrites += images;
        }
        // Released before either refusal returns, so the frame is empty for the next packet
        // whatever the outcome.
        av_frame_unref(trame_);
        if (!lisible) return Statut::formatRefuse;
        if (!tient) return Statut::sortieTropPetite;
    }
}

void DecompresseurALAC::reinitialise() noexcept {
    // Flushing needs an opened codec. The configuration survives it, so decoding can resume
    // without giving it again.
    if (ouvert_) avcodec_flush_buffers(contexte_);
}

} // namespace AuralinPlateforme
