#include "airplay/Appairage/AppairageModule.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <algorithm>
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
// 2^64 with m chosen so that the division is exact. t stays below 2N, so n+1 limbs hold it.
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

// Left to right, one bit at a time: a squaring per bit of the exponent, a product per 1 bit.
AppairageEntier AppairageModule::puissance(const AppairageEntier& base,
                                           const AppairageEntier& exposant) const {
    const Mots baseMontgomery = multiplie(elargi(base), carre_);
    Mots acc = un_;
    Mots suivant(nombreMots_);
    Mots travail(2 * nombreMots_); // a square in full; a product needs n+1 limbs

    const auto& bits = exposant.mots();
    for (std::size_t i = bits.size(); i-- > 0;) {
        const std::uint64_t mot = bits[i];
        int bit = 63;
        if (i == bits.size() - 1)
            while (((mot >> bit) & 1) == 0)
                --bit;
        for (; bit >= 0; --bit) {
            eleveAuCarre(acc, suivant, travail);
            if ((mot >> bit) & 1)
                multiplie(suivant, baseMontgomery, acc, travail);
            else
                acc.swap(suivant);
        }
    }
    return AppairageEntier(multiplie(acc, unite(nombreMots_)));
}

} // namespace AuralinAirPlay
