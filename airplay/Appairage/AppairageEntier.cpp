/*
 * Does schoolbook arithmetic on unsigned integers and converts them from and to big-endian bytes.
 * Sum and product build a raw limb array, then hand it to the private constructor, which strips
 * zero limbs from the top; they may therefore leave a spare one. Comparison and byte output rely
 * on that stripping and do not repeat it.
 */
#include "airplay/Appairage/AppairageEntier.hpp"

#include <algorithm>
#include <tuple>

namespace AuralinAirPlay {

namespace {

using Mots = std::vector<std::uint64_t>;
// The full 128-bit product of two limbs; a GCC and Clang extension.
__extension__ using u128 = unsigned __int128;

void normalise(Mots& mots) noexcept {
    while (!mots.empty() && mots.back() == 0)
        mots.pop_back();
}

} // namespace

AppairageEntier::AppairageEntier(Mots mots) : mots_(std::move(mots)) {
    normalise(mots_);
}

AppairageEntier::AppairageEntier(OctetsVue grosBoutiste) {
    // The last byte of the buffer is the lowest byte of limb 0.
    mots_.assign((grosBoutiste.size() + 7) / 8, 0);
    // Nine bytes make two limbs: byte 0 has weight 8 and becomes the low byte of limb 1, byte 8
    // has weight 0 and becomes the low byte of limb 0.
    for (std::size_t i = 0; i < grosBoutiste.size(); ++i) {
        const std::size_t poids = grosBoutiste.size() - 1 - i;
        mots_[poids / 8] |= std::uint64_t{grosBoutiste[i]} << (8 * (poids % 8));
    }
    normalise(mots_);
}

Octets AppairageEntier::octetsMinimaux() const {
    if (mots_.empty()) return Octets{0};
    Octets resultat;
    resultat.reserve(mots_.size() * 8);
    const std::uint64_t haut = mots_.back();
    int octetHaut = 7;
    // Stops only because the top limb is never zero. For 0x1234 it ends at octetHaut = 1, and two
    // bytes are written.
    while ((haut >> (8 * octetHaut)) == 0)
        --octetHaut;
    for (int k = octetHaut; k >= 0; --k)
        resultat.push_back(static_cast<std::uint8_t>(haut >> (8 * k)));
    // Limbs under the top one are written whole, since their zero bytes are digits of the number.
    for (std::size_t i = mots_.size() - 1; i-- > 0;)
        ajoute(resultat, mots_[i], OrdreOctets::grosBoutiste);
    return resultat;
}

Octets AppairageEntier::octets(std::size_t longueur) const {
    Octets minimaux = octetsMinimaux();
    if (minimaux.size() >= longueur) return minimaux;
    Octets resultat(longueur - minimaux.size(), 0);
    resultat.insert(resultat.end(), minimaux.begin(), minimaux.end());
    return resultat;
}

bool operator<(const AppairageEntier& a, const AppairageEntier& b) noexcept {
    if (a.mots_.size() != b.mots_.size()) return a.mots_.size() < b.mots_.size();
    return std::lexicographical_compare(a.mots_.rbegin(), a.mots_.rend(), b.mots_.rbegin(), b.mots_.rend());
}

AppairageEntier operator+(const AppairageEntier& a, const AppairageEntier& b) {
    const auto& [longue, courte] =
        a.mots_.size() >= b.mots_.size() ? std::tie(a.mots_, b.mots_) : std::tie(b.mots_, a.mots_);
    Mots somme(longue);
    std::uint64_t retenue = 0;
    for (std::size_t i = 0; i < somme.size(); ++i) {
        const u128 s = u128{somme[i]} + (i < courte.size() ? courte[i] : 0) + retenue;
        somme[i] = static_cast<std::uint64_t>(s);
        retenue = static_cast<std::uint64_t>(s >> 64);
    }
    // Adding 1 to 2^64 − 1 leaves limb 0 at zero and a carry of 1, which becomes limb 1.
    if (retenue != 0) somme.push_back(retenue);
    return AppairageEntier(std::move(somme));
}

AppairageEntier operator*(const AppairageEntier& a, const AppairageEntier& b) {
    if (a.estZero() || b.estZero()) return {};
    Mots produit(a.mots_.size() + b.mots_.size(), 0);
    for (std::size_t i = 0; i < a.mots_.size(); ++i) {
        std::uint64_t retenue = 0;
        for (std::size_t j = 0; j < b.mots_.size(); ++j) {
            // Fits 128 bits even at the extreme: (2^64 − 1)² + 2 · (2^64 − 1) = 2^128 − 1.
            const u128 t = u128{a.mots_[i]} * b.mots_[j] + produit[i + j] + retenue;
            produit[i + j] = static_cast<std::uint64_t>(t);
            retenue = static_cast<std::uint64_t>(t >> 64);
        }
        // Earlier rows end one limb lower, so this limb is still zero and the carry can be
        // assigned rather than added.
        produit[i + b.mots_.size()] = retenue;
    }
    return AppairageEntier(std::move(produit));
}

} // namespace AuralinAirPlay
