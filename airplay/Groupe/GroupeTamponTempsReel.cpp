#include "airplay/Groupe/GroupeTamponTempsReel.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace AuralinAirPlay {

namespace {

constexpr auto ordreSeq = std::memory_order_seq_cst;

// A run of frames of the ring, as the floats it spans: from its position to the end of the storage, then,
// when it wraps, from the storage's start.
struct Morceaux {
    std::size_t debut;
    std::size_t premier;
    std::size_t second;
};

Morceaux morceaux(std::int64_t compte, std::int64_t images, std::int64_t canaux) noexcept {
    const std::int64_t position = compte % GroupeTamponTempsReel::capaciteImages;
    const std::int64_t premier = std::min(GroupeTamponTempsReel::capaciteImages - position, images);
    return {static_cast<std::size_t>(position * canaux), static_cast<std::size_t>(premier * canaux),
            static_cast<std::size_t>((images - premier) * canaux)};
}

} // namespace

GroupeTamponTempsReel::GroupeTamponTempsReel()
    : stockage_(std::make_unique<float[]>(static_cast<std::size_t>(capaciteImages * canauxMax))) {}

std::int64_t GroupeTamponTempsReel::ecrit(const float* source, std::int64_t images) noexcept {
    if (images < 1) return 0;
    // Announced before looking at `ouvert`, both sequentially consistent: either `prepare` sees us here and
    // waits, or we see the ring closed and leave without touching anything.
    occupe_.store(true, ordreSeq);
    if (!ouvert_.load(ordreSeq)) {
        occupe_.store(false, std::memory_order_release);
        return 0;
    }
    if (jette_.load(std::memory_order_relaxed)) {
        occupe_.store(false, std::memory_order_release);
        return images;
    }
    const std::int64_t canaux = canaux_.load(std::memory_order_relaxed);
    const std::int64_t ecrites = ecrites_.load(std::memory_order_relaxed);
    const std::int64_t place = capaciteImages - (ecrites - lues_.load(std::memory_order_acquire));
    const std::int64_t n = std::min(place, images); // never negative: at most capaciteImages wait
    if (n < images) perdues_.fetch_add(images - n, std::memory_order_relaxed);
    if (n > 0) {
        const auto [debut, premier, second] = morceaux(ecrites, n, canaux);
        std::memcpy(stockage_.get() + debut, source, premier * sizeof(float));
        std::memcpy(stockage_.get(), source + premier, second * sizeof(float));
        ecrites_.store(ecrites + n, std::memory_order_release);
        derniereEcriture_.store(n, std::memory_order_relaxed);
    }
    occupe_.store(false, std::memory_order_release);
    return n;
}

std::int64_t GroupeTamponTempsReel::lis(float* destination, std::int64_t images) noexcept {
    const std::int64_t canaux = canaux_.load(std::memory_order_relaxed);
    const std::int64_t lues = lues_.load(std::memory_order_relaxed);
    const std::int64_t n = std::min(ecrites_.load(std::memory_order_acquire) - lues, images);
    if (n < 1) return 0;
    const auto [debut, premier, second] = morceaux(lues, n, canaux);
    std::memcpy(destination, stockage_.get() + debut, premier * sizeof(float));
    std::memcpy(destination + premier, stockage_.get(), second * sizeof(float));
    // Hands the slots back to the writer only once they are copied.
    lues_.store(lues + n, std::memory_order_release);
    return n;
}

void GroupeTamponTempsReel::saute(std::int64_t images) noexcept {
    const std::int64_t lues = lues_.load(std::memory_order_relaxed);
    const std::int64_t k = std::min(ecrites_.load(std::memory_order_acquire) - lues, images);
    if (k >= 1) lues_.store(lues + k, std::memory_order_release);
}

std::int64_t GroupeTamponTempsReel::disponibles() const noexcept {
    return ecrites_.load(std::memory_order_acquire) - lues_.load(std::memory_order_relaxed);
}

std::int64_t GroupeTamponTempsReel::imagesEcrites() const noexcept {
    return ecrites_.load(std::memory_order_acquire);
}

std::int64_t GroupeTamponTempsReel::imagesPerdues() const noexcept {
    return perdues_.load(std::memory_order_relaxed);
}

std::int64_t GroupeTamponTempsReel::derniereEcriture() const noexcept {
    return derniereEcriture_.load(std::memory_order_relaxed);
}

void GroupeTamponTempsReel::jetteTout(bool actif) noexcept { jette_.store(actif, std::memory_order_relaxed); }

void GroupeTamponTempsReel::ferme() noexcept { ouvert_.store(false, ordreSeq); }

void GroupeTamponTempsReel::prepare(std::int64_t canaux) {
    // The storage holds canauxMax floats per frame: a larger count would write past its end.
    if (canaux < 1 || canaux > canauxMax)
        throw ErreurAirPlay::etatInvalide("canaux hors de 1 à 2 : " + std::to_string(canaux));
    ouvert_.store(false, ordreSeq);
    while (occupe_.load(ordreSeq))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    lues_.store(0, std::memory_order_relaxed);
    ecrites_.store(0, std::memory_order_relaxed);
    perdues_.store(0, std::memory_order_relaxed);
    derniereEcriture_.store(0, std::memory_order_relaxed);
    canaux_.store(canaux, std::memory_order_relaxed);
    jette_.store(false, std::memory_order_relaxed);
    ouvert_.store(true, ordreSeq);
}

} // namespace AuralinAirPlay
