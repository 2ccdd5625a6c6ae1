#include "plateforme/ConvertisseurPCM.hpp"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace AuralinPlateforme {

namespace {

// Nearest 16-bit value, clipped; the rule libsoxr applies without dither.
std::int16_t en16Bits(float echantillon) noexcept {
    const float mis = echantillon * 32768.0F;
    if (mis >= 32767.0F) return 32767;
    if (mis <= -32768.0F) return -32768;
    if (std::isnan(mis)) return 0;
    return static_cast<std::int16_t>(std::lrintf(mis));
}

} // namespace

StatutAudio ConvertisseurPCM::cree(double frequence, int canaux, std::unique_ptr<ConvertisseurPCM>& resultat) noexcept {
    if ((canaux != 1 && canaux != 2) || !std::isfinite(frequence) || frequence <= 0) return Statut::formatRefuse;
    soxr* reechantillonneur = nullptr;
    if (frequence != frequenceSortie) {
        const soxr_io_spec_t entreeSortie = [] {
            soxr_io_spec_t spec = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
            spec.flags |= SOXR_NO_DITHER;
            return spec;
        }();
        const soxr_quality_spec_t qualite = soxr_quality_spec(SOXR_HQ, 0);
        // The same filter run over small transforms: with libsoxr's default (2^17) it gives out its output in
        // runs of about 17 ms, two of the sender's blocks at once, so that a block's output waits for the next
        // one's input and the pump's 20 ms lead over the capture is used up. Runs of about 6 ms keep each block
        // ready when it is due; the samples differ by one unit in the last place at most.
        soxr_runtime_spec_t execution = soxr_runtime_spec(1);
        execution.log2_large_dft_size = 10;
        soxr_error_t erreur = nullptr;
        reechantillonneur = soxr_create(frequence, frequenceSortie, static_cast<unsigned>(canaux), &erreur,
                                        &entreeSortie, &qualite, &execution);
        if (erreur != nullptr || reechantillonneur == nullptr) {
            soxr_delete(reechantillonneur);
            return Statut::reechantillonnageRefuse;
        }
    }
    resultat.reset(new (std::nothrow) ConvertisseurPCM(canaux, frequence / frequenceSortie, reechantillonneur));
    if (!resultat) {
        soxr_delete(reechantillonneur);
        return Statut::codecIndisponible;
    }
    return Statut::succes;
}

ConvertisseurPCM::~ConvertisseurPCM() { soxr_delete(reechantillonneur_); }

Remplissage ConvertisseurPCM::remplis(SourceImages<float>& source, std::int16_t* sortie, std::size_t capacite) noexcept {
    return reechantillonneur_ == nullptr ? remplisSansReechantillonner(source, sortie, capacite)
                                         : remplisEnReechantillonnant(source, sortie, capacite);
}

Remplissage ConvertisseurPCM::remplisSansReechantillonner(SourceImages<float>& source, std::int16_t* sortie,
                                                          std::size_t capacite) noexcept {
    std::size_t ecrites = 0;
    while (ecrites < capacite && !entreeFinie_) {
        const auto apport = source.fournis(capacite - ecrites);
        if (apport.statut != Statut::succes) return {ecrites, apport.statut};
        if (apport.images == 0 || apport.donnees == nullptr) {
            entreeFinie_ = true;
            break;
        }
        const std::size_t images = std::min(apport.images, capacite - ecrites);
        for (std::size_t i = 0; i < images; ++i) {
            const float* image = apport.donnees + i * static_cast<std::size_t>(canaux_);
            std::int16_t* vers = sortie + (ecrites + i) * canauxSortie;
            vers[0] = en16Bits(image[0]);
            vers[1] = en16Bits(image[canaux_ - 1]);
        }
        ecrites += images;
    }
    return {ecrites, Statut::succes};
}

Remplissage ConvertisseurPCM::remplisEnReechantillonnant(SourceImages<float>& source, std::int16_t* sortie,
                                                         std::size_t capacite) noexcept {
    std::size_t ecrites = 0;
    for (;;) {
        // What the filter already holds comes out first, so that input is asked for only when needed.
        while (ecrites < capacite) {
            const std::size_t extraites = extrais(sortie + ecrites * canauxSortie, capacite - ecrites, entreeFinie_);
            if (extraites == 0) break;
            ecrites += extraites;
        }
        if (ecrites == capacite || entreeFinie_) return {ecrites, Statut::succes};

        const auto demandees = static_cast<std::size_t>(std::ceil(static_cast<double>(capacite - ecrites) * rapport_));
        const auto apport = source.fournis(std::max<std::size_t>(demandees, 1));
        if (apport.statut != Statut::succes) return {ecrites, apport.statut};
        if (apport.images == 0 || apport.donnees == nullptr) {
            entreeFinie_ = true;
            continue;
        }
        // Without an `idone` to fill, libsoxr takes the whole input into its own buffer: nothing the source
        // gave is left for the caller to keep.
        std::size_t produites = 0;
        if (soxr_process(reechantillonneur_, apport.donnees, apport.images, nullptr, sortie + ecrites * canauxSortie,
                         capacite - ecrites, &produites) != nullptr)
            return {ecrites, Statut::reechantillonnageRefuse};
        etaleEnStereo(sortie + ecrites * canauxSortie, produites);
        ecrites += produites;
    }
}

std::size_t ConvertisseurPCM::extrais(std::int16_t* sortie, std::size_t capacite, bool finie) noexcept {
    // A null input tells libsoxr that the input has ended; an empty one only asks for what it holds.
    static constexpr float aucune = 0;
    std::size_t produites = 0;
    if (soxr_process(reechantillonneur_, finie ? nullptr : &aucune, 0, nullptr, sortie, capacite, &produites) != nullptr)
        return 0;
    etaleEnStereo(sortie, produites);
    return produites;
}

void ConvertisseurPCM::etaleEnStereo(std::int16_t* sortie, std::size_t images) const noexcept {
    if (canaux_ == canauxSortie) return;
    // From the last frame back, each sample moves to a position at or after its own.
    for (std::size_t i = images; i-- > 0;) {
        const std::int16_t echantillon = sortie[i];
        sortie[2 * i] = echantillon;
        sortie[2 * i + 1] = echantillon;
    }
}

void ConvertisseurPCM::reinitialise() noexcept {
    if (reechantillonneur_ != nullptr) soxr_clear(reechantillonneur_);
    entreeFinie_ = false;
}

} // namespace AuralinPlateforme
