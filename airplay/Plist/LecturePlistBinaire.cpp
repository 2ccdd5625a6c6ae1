#include "airplay/Plist/LecturePlist.hpp"

#include "airplay/Commun/Utf8.hpp"
#include "fondation/Nombres.hpp"

#include <unicode/utf16.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace AuralinAirPlay::LecturePlist {

ErreurAirPlay illisible(std::size_t octets) {
    return ErreurAirPlay::messageIllisible(
        "plist illisible (" + Auralin::texteEntier(static_cast<std::int64_t>(octets)) + " octets)");
}

ErreurAirPlay sansDictionnaire() {
    return ErreurAirPlay::messageIllisible("plist sans dictionnaire à la racine");
}

namespace {

constexpr std::size_t tailleSignature = 8;
constexpr std::size_t tailleFin = 32;

// What decoding may build, in bytes of memory: a multiple of the document's size, never less than the
// floor, which holds any document a speaker sends whatever it shares, and never more than the ceiling,
// whatever the document's size. An object referenced n times is built n times, so without this a 65 KB
// document sharing one 32 KB string would build 1 GiB, and one sharing its containers would expand
// exponentially; without the ceiling a 16 MB list of one shared number would build half a gigabyte.
constexpr std::size_t memoireParOctet = 32;
constexpr std::size_t memoirePlancher = std::size_t{1} << 20;
constexpr std::size_t memoirePlafond = std::size_t{16} << 20;
// A dictionary entry as the standard tree allocates it: its key and value and four words of links.
constexpr std::size_t tailleNoeud = sizeof(DictionnairePlist::value_type) + 4 * sizeof(void*);

// Reads one document: the trailer gives the widths and the offset table, the table the position of
// each object. Objects are read only between the signature and the table. A reference back into the
// chain of containers being read is a cycle. What is allocated is charged against the memory budget before
// it is: the root value, each container's slots for the count it declares, each text's or data's bytes.
class LecteurBinaire {
public:
    explicit LecteurBinaire(OctetsVue octets)
        : octets_(octets),
          budget_(std::clamp(memoireParOctet * octets.size(), memoirePlancher, memoirePlafond)) {}

    ValeurPlist lis() {
        if (octets_.size() < tailleSignature + 1 + tailleFin) echoue();
        const auto fin = octets_.subspan(octets_.size() - tailleFin);
        taillePosition_ = fin[6];
        tailleReference_ = fin[7];
        const auto nombre = *lit<std::uint64_t>(fin, 8, OrdreOctets::grosBoutiste);
        const auto racine = *lit<std::uint64_t>(fin, 16, OrdreOctets::grosBoutiste);
        debutTable_ = *lit<std::uint64_t>(fin, 24, OrdreOctets::grosBoutiste);
        const std::uint64_t finTable = octets_.size() - tailleFin;
        if (taillePosition_ < 1 || taillePosition_ > 8 || tailleReference_ < 1 || tailleReference_ > 8 ||
            debutTable_ <= tailleSignature || debutTable_ > finTable || nombre == 0 ||
            nombre > (finTable - debutTable_) / taillePosition_ || racine >= nombre)
            echoue();
        depense(nombre / 8 + sizeof(ValeurPlist));
        nombreObjets_ = nombre;
        enCours_.assign(nombre, false);
        return objet(racine, 0);
    }

private:
    [[noreturn]] void echoue() const { throw illisible(octets_.size()); }

    std::uint64_t entierLarge(std::uint64_t position, std::uint8_t largeur) const {
        if (position > debutTable_ || debutTable_ - position < largeur) echoue();
        std::uint64_t valeur = 0;
        for (std::uint8_t i = 0; i < largeur; ++i)
            valeur = valeur << 8 | octets_[position + i];
        return valeur;
    }

    std::uint64_t positionObjet(std::uint64_t index) const {
        const auto entree = debutTable_ + index * taillePosition_;
        std::uint64_t position = 0;
        for (std::uint8_t i = 0; i < taillePosition_; ++i)
            position = position << 8 | octets_[entree + i];
        if (position < tailleSignature || position >= debutTable_) echoue();
        return position;
    }

    void depense(std::uint64_t octets) {
        if (octets > budget_) echoue();
        budget_ -= octets;
    }

    ValeurPlist objet(std::uint64_t index, int profondeur) {
        if (index >= nombreObjets_ || enCours_[index]) echoue();
        enCours_[index] = true;
        auto valeur = contenu(positionObjet(index), profondeur);
        enCours_[index] = false;
        return valeur;
    }

    ValeurPlist contenu(std::uint64_t position, int profondeur) {
        const std::uint8_t marqueur = octets_[position];
        const std::uint8_t info = marqueur & 0x0F;
        ++position;
        switch (marqueur >> 4) {
        case 0x0:
            if (info == 0x8 || info == 0x9) return info == 0x9;
            break;
        case 0x1:
            return entier(position, info);
        case 0x2:
            if (info == 2)
                return static_cast<double>(
                    std::bit_cast<float>(static_cast<std::uint32_t>(entierLarge(position, 4))));
            if (info == 3) return std::bit_cast<double>(entierLarge(position, 8));
            break;
        case 0x3:
            if (info == 3) return DatePlist{std::bit_cast<double>(entierLarge(position, 8))};
            break;
        case 0x4: {
            const auto n = longueur(position, info, 1);
            depense(n);
            return Octets(octets_.begin() + static_cast<std::ptrdiff_t>(position),
                          octets_.begin() + static_cast<std::ptrdiff_t>(position + n));
        }
        case 0x5:
            return texteAscii(position, info);
        case 0x6:
            return texteUtf16(position, info);
        case 0xA: {
            if (profondeur > profondeurMax) echoue();
            const auto n = longueur(position, info, tailleReference_);
            // Its slots, charged before they are made: the elements are built in place.
            depense(n * sizeof(ValeurPlist));
            ValeurPlist::Tableau elements;
            elements.reserve(n);
            for (std::uint64_t i = 0; i < n; ++i)
                elements.push_back(
                    objet(entierLarge(position + i * tailleReference_, tailleReference_), profondeur + 1));
            return elements;
        }
        case 0xD: {
            if (profondeur > profondeurMax) echoue();
            const auto n = longueur(position, info, 2 * tailleReference_);
            // One node per entry, each holding its key and value and the tree's links.
            depense(n * tailleNoeud);
            DictionnairePlist entrees;
            for (std::uint64_t i = 0; i < n; ++i) {
                auto cle =
                    objet(entierLarge(position + i * tailleReference_, tailleReference_), profondeur + 1);
                auto* texte = cle.si<std::string>();
                if (!texte) {
                    if (profondeur == 0) throw sansDictionnaire();
                    echoue();
                }
                auto valeur = objet(entierLarge(position + (n + i) * tailleReference_, tailleReference_),
                                    profondeur + 1);
                entrees.insert_or_assign(std::move(*texte), std::move(valeur));
            }
            return entrees;
        }
        default:
            break;
        }
        echoue();
    }

    // Widths 1, 2 and 4 are unsigned, 8 is signed, 16 is a signed 128-bit number that must fit in 64 bits
    // (signed or not).
    ValeurPlist entier(std::uint64_t position, std::uint8_t info) const {
        if (info <= 3) {
            const auto valeur = entierLarge(position, static_cast<std::uint8_t>(1u << info));
            if (info == 3) return static_cast<std::int64_t>(valeur);
            return valeur;
        }
        if (info != 4) echoue();
        const auto haut = entierLarge(position, 8);
        const auto bas = entierLarge(position + 8, 8);
        if (haut == 0) return bas;
        if (haut == ~std::uint64_t{0} && (bas >> 63) != 0) return static_cast<std::int64_t>(bas);
        echoue();
    }

    // The count of units that follow the marker (in its low bits, or as an integer object after it when
    // they are all set); `position` moves past that integer. The units must lie before the offset table.
    std::uint64_t longueur(std::uint64_t& position, std::uint8_t info, std::uint64_t tailleUnite) const {
        std::uint64_t n = info;
        if (info == 0xF) {
            const auto marqueur = entierLarge(position, 1);
            if (marqueur >> 4 != 0x1 || (marqueur & 0xF) > 3) echoue();
            const auto largeur = static_cast<std::uint8_t>(1u << (marqueur & 0xF));
            n = entierLarge(position + 1, largeur);
            position += 1 + largeur;
        }
        if (position > debutTable_ || n > (debutTable_ - position) / tailleUnite) echoue();
        return n;
    }

    ValeurPlist texteAscii(std::uint64_t position, std::uint8_t info) {
        const auto n = longueur(position, info, 1);
        depense(n);
        std::string texte(reinterpret_cast<const char*>(octets_.data() + position), n);
        for (const char c : texte)
            if (static_cast<unsigned char>(c) >= 0x80) echoue();
        return texte;
    }

    ValeurPlist texteUtf16(std::uint64_t position, std::uint8_t info) {
        const auto n = longueur(position, info, 2);
        // The units, then up to three bytes of UTF-8 for each.
        depense(5 * n);
        std::vector<char16_t> unites(n);
        for (std::uint64_t i = 0; i < n; ++i)
            unites[i] = static_cast<char16_t>(entierLarge(position + 2 * i, 2));
        std::string texte;
        texte.reserve(n * 3);
        for (std::uint64_t i = 0; i < n;) {
            UChar32 c = 0;
            U16_NEXT(unites.data(), i, n, c);
            if (U_IS_SURROGATE(c)) echoue();
            Utf8::ajoute(texte, static_cast<char32_t>(c));
        }
        return texte;
    }

    OctetsVue octets_;
    std::size_t budget_;
    std::uint8_t taillePosition_ = 0;
    std::uint8_t tailleReference_ = 0;
    std::uint64_t nombreObjets_ = 0;
    std::uint64_t debutTable_ = 0;
    std::vector<bool> enCours_;
};

} // namespace

ValeurPlist binaire(OctetsVue octets) {
    return LecteurBinaire(octets).lis();
}

} // namespace AuralinAirPlay::LecturePlist
