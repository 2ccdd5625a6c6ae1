#include "airplay/Appairage/AppairageModule.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <algorithm>
#include <bit>
#include <string>

namespace AuralinAirPlay {

namespace {

// The full 128-bit product of two limbs; a GCC and Clang extension.
__extension__ using u128 = unsigned __int128;

// x ← x − y limb by limb (y has at least as many limbs); gives the borrow out of the top limb.
std::uint64_t soustrait(std::span<std::uint64_t> x, std::span<const std::uint64_t> y) noexcept {
    std::uint64_t emprunt = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::uint64_t d = x[i] - y[i];
        const std::uint64_t empruntSuivant = (x[i] < y[i]) | (d < emprunt);
        x[i] = d - emprunt;
        emprunt = empruntSuivant;
    }
    return emprunt;
}

// x ← x + y limb by limb; the carry out of the top limb is dropped.
void additionne(std::span<std::uint64_t> x, std::span<const std::uint64_t> y) noexcept {
    std::uint64_t retenue = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const u128 s = u128{x[i]} + y[i] + retenue;
        x[i] = static_cast<std::uint64_t>(s);
        retenue = static_cast<std::uint64_t>(s >> 64);
    }
}

// −a⁻¹ mod 2^64 for odd a by Newton's iteration: x = a is right to 3 bits, each step doubles that.
std::uint64_t inverseNegatif(std::uint64_t a) noexcept {
    std::uint64_t x = a;
    for (int i = 0; i < 4; ++i)
        x *= 2 - a * x;
    return x * (a * x - 2);
}

// The window width that needs the fewest products for an exponent of `longueur` bits: the table of
// powers costs 2^w − 2 of them, then each window at most one.
std::size_t largeurFenetre(std::size_t longueur) noexcept {
    const auto cout = [longueur](std::size_t w) { return (std::size_t{1} << w) - 2 + (longueur + w - 1) / w; };
    std::size_t meilleure = 1;
    for (std::size_t w = 2; w <= 6; ++w)
        if (cout(w) < cout(meilleure)) meilleure = w;
    return meilleure;
}

// The `largeur` bits of `mots` from bit `position` up (bits past the top read as zero).
std::uint64_t bitsDe(std::span<const std::uint64_t> mots, std::size_t position, std::size_t largeur) noexcept {
    const std::size_t i = position / 64;
    const std::size_t decalage = position % 64;
    std::uint64_t valeur = mots[i] >> decalage;
    if (decalage + largeur > 64 && i + 1 < mots.size()) valeur |= mots[i + 1] << (64 - decalage);
    return valeur & ((std::uint64_t{1} << largeur) - 1);
}

// The n-limb array holding 1.
std::vector<std::uint64_t> unite(std::size_t n) {
    std::vector<std::uint64_t> mots(n, 0);
    mots[0] = 1;
    return mots;
}

} // namespace

std::optional<AppairageModule> AppairageModule::depuis(const AppairageEntier& modulus) {
    const auto& mots = modulus.mots();
    const bool estUn = mots.size() == 1 && mots[0] == 1;
    if (mots.empty() || (mots[0] & 1) == 0 || estUn) return std::nullopt;
    return AppairageModule(modulus, inverseNegatif(mots[0]));
}

AppairageModule::AppairageModule(AppairageEntier modulus, std::uint64_t inverse)
    : modulus_(std::move(modulus)), nombreMots_(modulus_.mots().size()), motsModulus_(modulus_.mots()),
      inverse_(inverse) {
    un_ = doubleModulo(unite(nombreMots_), 64 * nombreMots_);
    carre_ = doubleModulo(un_, 64 * nombreMots_);
}

AppairageModule::Mots AppairageModule::doubleModulo(Mots x, std::size_t fois) const {
    for (std::size_t k = 0; k < fois; ++k) {
        std::uint64_t sorti = 0;
        for (auto& mot : x) {
            const std::uint64_t haut = mot >> 63;
            mot = (mot << 1) | sorti;
            sorti = haut;
        }
        if (sorti != 0 || !estInferieur(x, motsModulus_)) soustrait(x, motsModulus_);
    }
    return x;
}

AppairageModule::Mots AppairageModule::elargi(const AppairageEntier& x) const {
    if (x.mots().size() > nombreMots_)
        throw ErreurAirPlay::etatInvalide("opérande de " + std::to_string(x.mots().size()) +
                                          " mots pour un module de " + std::to_string(nombreMots_));
    Mots mots = x.mots();
    mots.resize(nombreMots_, 0);
    return mots;
}

bool AppairageModule::estInferieur(std::span<const std::uint64_t> a,
                                   std::span<const std::uint64_t> b) noexcept {
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i];
    return false;
}

// Coarsely integrated operand scanning, both halves in one pass: for each limb bᵢ, t ← (t + a·bᵢ + m·N) /
// 2^64 with m chosen so that the division is exact. t stays below 2N, so n+1 limbs hold it. The inner loops
// here and in eleveAuCarre are unrolled: the loop's own counting and the moves of the carry between
// registers cost otherwise about as much as the limb product.
void AppairageModule::multiplie(std::span<const std::uint64_t> a, std::span<const std::uint64_t> b,
                                std::span<std::uint64_t> resultat,
                                std::span<std::uint64_t> t) const noexcept {
    const std::size_t n = nombreMots_;
    const std::uint64_t* const modulus = motsModulus_.data();
    std::fill_n(t.begin(), n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t bi = b[i];
        u128 produit = u128{a[0]} * bi + t[0];
        const std::uint64_t m = static_cast<std::uint64_t>(produit) * inverse_;
        u128 reduction = u128{m} * modulus[0] + static_cast<std::uint64_t>(produit);
#pragma GCC unroll 4
        for (std::size_t j = 1; j < n; ++j) {
            produit = u128{a[j]} * bi + t[j] + static_cast<std::uint64_t>(produit >> 64);
            reduction = u128{m} * modulus[j] + static_cast<std::uint64_t>(produit) +
                        static_cast<std::uint64_t>(reduction >> 64);
            t[j - 1] = static_cast<std::uint64_t>(reduction);
        }
        const u128 haut = u128{t[n]} + static_cast<std::uint64_t>(produit >> 64) +
                          static_cast<std::uint64_t>(reduction >> 64);
        t[n - 1] = static_cast<std::uint64_t>(haut);
        t[n] = static_cast<std::uint64_t>(haut >> 64);
    }
    std::copy_n(t.begin(), n, resultat.begin());
    if (t[n] != 0 || !estInferieur(resultat, motsModulus_)) soustrait(resultat, motsModulus_);
}

AppairageModule::Mots AppairageModule::multiplie(std::span<const std::uint64_t> a,
                                                 std::span<const std::uint64_t> b) const {
    Mots resultat(nombreMots_);
    Mots travail(nombreMots_ + 1);
    multiplie(a, b, resultat, travail);
    return resultat;
}

// The square in full (2n limbs): the products aᵢ·aⱼ with i < j once, doubled by a shift, then the squares
// aᵢ² on the diagonal. Then n reduction steps, each adding the multiple of N that clears the lowest limb
// left; the carry out of each step's top limb is kept for the next, one limb higher.
void AppairageModule::eleveAuCarre(std::span<const std::uint64_t> a, std::span<std::uint64_t> resultat,
                                   std::span<std::uint64_t> t) const noexcept {
    const std::size_t n = nombreMots_;
    const std::uint64_t* const modulus = motsModulus_.data();
    std::fill(t.begin(), t.end(), 0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::uint64_t retenue = 0;
#pragma GCC unroll 4
        for (std::size_t j = i + 1; j < n; ++j) {
            const u128 s = u128{a[i]} * a[j] + t[i + j] + retenue;
            t[i + j] = static_cast<std::uint64_t>(s);
            retenue = static_cast<std::uint64_t>(s >> 64);
        }
        t[i + n] = retenue;
    }
    // The cross products sum to less than a²/2 < 2^(128n−1): doubling them loses no bit.
    for (std::size_t k = 2 * n - 1; k > 0; --k)
        t[k] = (t[k] << 1) | (t[k - 1] >> 63);
    t[0] <<= 1;
    std::uint64_t retenue = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const u128 carre = u128{a[i]} * a[i];
        u128 s = u128{t[2 * i]} + static_cast<std::uint64_t>(carre) + retenue;
        t[2 * i] = static_cast<std::uint64_t>(s);
        s = u128{t[2 * i + 1]} + static_cast<std::uint64_t>(carre >> 64) +
            static_cast<std::uint64_t>(s >> 64);
        t[2 * i + 1] = static_cast<std::uint64_t>(s);
        retenue = static_cast<std::uint64_t>(s >> 64);
    }

    std::uint64_t haut = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t m = t[i] * inverse_;
        std::uint64_t r = 0;
#pragma GCC unroll 4
        for (std::size_t j = 0; j < n; ++j) {
            const u128 s = u128{m} * modulus[j] + t[i + j] + r;
            t[i + j] = static_cast<std::uint64_t>(s);
            r = static_cast<std::uint64_t>(s >> 64);
        }
        const u128 s = u128{t[i + n]} + r + haut;
        t[i + n] = static_cast<std::uint64_t>(s);
        haut = static_cast<std::uint64_t>(s >> 64);
    }
    std::copy_n(t.begin() + static_cast<std::ptrdiff_t>(n), n, resultat.begin());
    if (haut != 0 || !estInferieur(resultat, motsModulus_)) soustrait(resultat, motsModulus_);
}

AppairageEntier AppairageModule::reduit(const AppairageEntier& x) const {
    return AppairageEntier(multiplie(multiplie(elargi(x), carre_), unite(nombreMots_)));
}

AppairageEntier AppairageModule::produit(const AppairageEntier& a, const AppairageEntier& b) const {
    return AppairageEntier(multiplie(elargi(a), multiplie(elargi(b), carre_)));
}

AppairageEntier AppairageModule::difference(const AppairageEntier& a, const AppairageEntier& b) const {
    Mots t = elargi(reduit(a));
    if (soustrait(t, elargi(reduit(b))) != 0) additionne(t, motsModulus_);
    return AppairageEntier(std::move(t));
}

// Left to right over windows of the exponent's bits: a squaring per bit, a product per non-zero window.
AppairageEntier AppairageModule::puissance(const AppairageEntier& base,
                                           const AppairageEntier& exposant) const {
    const Mots baseElargie = elargi(base);
    const auto& bits = exposant.mots();
    if (bits.empty()) return AppairageEntier(multiplie(un_, unite(nombreMots_)));
    const std::size_t longueur = 64 * bits.size() - static_cast<std::size_t>(std::countl_zero(bits.back()));
    const std::size_t largeur = largeurFenetre(longueur);
    const std::size_t n = nombreMots_;

    // B̃^0 … B̃^(2^largeur − 1) in Montgomery form, one after the other.
    Mots puissances((std::size_t{1} << largeur) * n);
    Mots travail(2 * n); // a square in full; a product needs n+1 limbs
    const auto puissanceDeBase = [&](std::size_t k) { return std::span(puissances).subspan(k * n, n); };
    std::copy(un_.begin(), un_.end(), puissanceDeBase(0).begin());
    multiplie(baseElargie, carre_, puissanceDeBase(1), travail);
    for (std::size_t k = 2; k < (std::size_t{1} << largeur); ++k) {
        if (k % 2 == 0)
            eleveAuCarre(puissanceDeBase(k / 2), puissanceDeBase(k), travail);
        else
            multiplie(puissanceDeBase(k - 1), puissanceDeBase(1), puissanceDeBase(k), travail);
    }

    // The windows sit at multiples of the width from bit 0; the top one holds the highest set bit.
    std::size_t fenetre = (longueur - 1) / largeur;
    const auto chiffre = [&](std::size_t rang) { return bitsDe(bits, rang * largeur, largeur); };
    const auto premiere = puissanceDeBase(chiffre(fenetre));
    Mots acc(premiere.begin(), premiere.end());
    while (fenetre-- > 0) {
        for (std::size_t i = 0; i < largeur; ++i)
            eleveAuCarre(acc, acc, travail);
        if (const std::uint64_t valeur = chiffre(fenetre); valeur != 0)
            multiplie(acc, puissanceDeBase(valeur), acc, travail);
    }
    return AppairageEntier(multiplie(acc, unite(nombreMots_)));
}

} // namespace AuralinAirPlay
