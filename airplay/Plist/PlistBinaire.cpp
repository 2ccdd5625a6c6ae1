/*
 * Writes a dictionary as a binary property list, and reads one back from the binary or the XML
 * form. Encoding takes two passes: the first walks the tree and numbers each value and key, the
 * second writes these objects in that order, followed by the table of their positions and the
 * trailer. The numbering must be finished first, since containers refer to their members by number
 * and the count of objects sets the width of these references. Decoding chooses a reader by the
 * signature and accepts only a dictionary at the root.
 */
#include "airplay/Plist/PlistBinaire.hpp"

#include "airplay/Plist/LecturePlist.hpp"
#include "airplay/Commun/Utf8.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <algorithm>
#include <bit>
#include <string_view>
#include <variant>

namespace AuralinAirPlay::PlistBinaire {

namespace {

constexpr std::string_view signature = "bplist00";

// The high half of an object's marker byte; the low half holds a length, a width or, for booleans,
// the value itself.
enum Type : std::uint8_t {
    booleen = 0x0,
    entier = 0x1,
    reel = 0x2,
    date = 0x3,
    donnees = 0x4,
    ascii = 0x5,
    utf16 = 0x6,
    tableau = 0xA,
    dictionnaire = 0xD,
};

// The byte width that holds every value up to `maximum`.
std::uint8_t largeur(std::uint64_t maximum) {
    // The result is a power of two, which `ecrisEntier` relies on: 255 takes 1 byte, 256 takes 2
    // and 65536 takes 4.
    if (maximum <= 0xFF) return 1;
    if (maximum <= 0xFFFF) return 2;
    if (maximum <= 0xFFFF'FFFF) return 4;
    return 8;
}

void ajouteLargeur(Octets& sortie, std::uint64_t valeur, std::uint8_t octets) {
    // High byte first: 0x1234 on 2 bytes gives 0x12, 0x34. The counter is signed because it must
    // go below zero to end the loop.
    for (int i = octets - 1; i >= 0; --i)
        sortie.push_back(static_cast<std::uint8_t>(valeur >> (8 * i)));
}

// The format writes each dictionary key as a text object of its own, so the object table holds values,
// keys and the root dictionary alike; containers list the indices of their members.
struct Objet {
    // Points into the caller's tree, which must stay alive and unchanged until `ecris` returns.
    std::variant<const ValeurPlist*, const std::string*, const DictionnairePlist*> source;
    // Empty for anything but a container. A dictionary lists all its keys, then all its values in
    // the same order.
    std::vector<std::uint64_t> membres;
};

// Serves for one document: `ecris` gives its buffer away and leaves the object list filled.
class Ecrivain {
public:
    Octets ecris(const DictionnairePlist& racine) {
        // Added first, the root gets number 0, which the trailer names as the top object.
        ajouteDictionnaire(racine);
        const std::uint8_t tailleReference = largeur(objets_.size());
        std::vector<std::uint64_t> positions;
        positions.reserve(objets_.size());
        sortie_.assign(signature.begin(), signature.end());
        for (const auto& objet : objets_) {
            // Objects are written in the order of their numbers, so entry i of the table is the
            // position of object i.
            positions.push_back(sortie_.size());
            std::visit([&](const auto* source) { ecrisObjet(*source, objet.membres, tailleReference); },
                       objet.source);
        }
        const std::uint64_t debutTable = sortie_.size();
        // Positions only grow, so the last is the largest; the list holds at least the root.
        const std::uint8_t taillePosition = largeur(positions.back());
        for (const auto position : positions)
            ajouteLargeur(sortie_, position, taillePosition);
        // The trailer has 32 bytes: six zeros, the two widths, then the object count, the root's
        // number and the table's position on 8 bytes each. An empty dictionary makes 8 + 1 + 1 +
        // 32 = 42 bytes in all.
        sortie_.insert(sortie_.end(), 6, 0);
        sortie_.push_back(taillePosition);
        sortie_.push_back(tailleReference);
        ajoute(sortie_, static_cast<std::uint64_t>(objets_.size()), OrdreOctets::grosBoutiste);
        ajoute(sortie_, std::uint64_t{0}, OrdreOctets::grosBoutiste);
        ajoute(sortie_, debutTable, OrdreOctets::grosBoutiste);
        return std::move(sortie_);
    }

private:
    std::uint64_t ajouteObjet(Objet objet) {
        objets_.push_back(std::move(objet));
        return objets_.size() - 1;
    }

    std::uint64_t ajouteDictionnaire(const DictionnairePlist& dictionnaire) {
        const auto index = ajouteObjet({&dictionnaire, {}});
        std::vector<std::uint64_t> membres;
        // All keys are numbered before any value, as the format lists them. A root with "a" = 1
        // and "b" = 2 gets keys 1 and 2 and values 3 and 4, hence members 1, 2, 3, 4.
        for (const auto& [cle, valeur] : dictionnaire)
            membres.push_back(ajouteObjet({&cle, {}}));
        for (const auto& [cle, valeur] : dictionnaire)
            membres.push_back(ajouteValeur(valeur));
        // Looked up again by index: adding the members may have reallocated `objets_`, so a
        // reference taken earlier could dangle.
        objets_[index].membres = std::move(membres);
        return index;
    }

    std::uint64_t ajouteValeur(const ValeurPlist& valeur) {
        // Recorded as a dictionary and not as a value, so that nested dictionaries and the root
        // are written by the same overload.
        if (const auto* dictionnaire = valeur.si<DictionnairePlist>())
            return ajouteDictionnaire(*dictionnaire);
        const auto index = ajouteObjet({&valeur, {}});
        if (const auto* elements = valeur.si<ValeurPlist::Tableau>()) {
            std::vector<std::uint64_t> membres;
            for (const auto& element : *elements)
                membres.push_back(ajouteValeur(element));
            objets_[index].membres = std::move(membres);
        }
        return index;
    }

    void ecrisObjet(const DictionnairePlist&, const std::vector<std::uint64_t>& membres,
                    std::uint8_t taille) {
        // `dictionnaire` is the type constant here; a parameter of that name would hide it. The
        // count is in pairs, half the number of members.
        ecrisConteneur(dictionnaire, membres.size() / 2, membres, taille);
    }
    void ecrisObjet(const std::string& cle, const std::vector<std::uint64_t>&, std::uint8_t) {
        ecrisTexte(cle);
    }
    void ecrisObjet(const ValeurPlist& valeur, const std::vector<std::uint64_t>& membres,
                    std::uint8_t taille) {
        std::visit([&](const auto& v) { ecrisValeur(v, membres, taille); }, valeur.variante());
    }

    void ecrisValeur(bool v, const auto&, std::uint8_t) { sortie_.push_back(v ? 0x09 : 0x08); }
    void ecrisValeur(std::int64_t v, const auto&, std::uint8_t) { ecrisEntier(v); }
    void ecrisValeur(std::uint64_t v, const auto&, std::uint8_t) {
        // Above INT64_MAX the format takes 16 bytes, read as a signed 128-bit number.
        sortie_.push_back(entier << 4 | 4);
        // The high 64 bits are zero, which keeps the 128-bit number positive and makes the binary
        // reader return the low half unsigned.
        ajoute(sortie_, std::uint64_t{0}, OrdreOctets::grosBoutiste);
        ajoute(sortie_, v, OrdreOctets::grosBoutiste);
    }
    void ecrisValeur(double v, const auto&, std::uint8_t) {
        // The low half of the marker is the width's power of two: 3 for 8 bytes.
        sortie_.push_back(reel << 4 | 3);
        ajoute(sortie_, std::bit_cast<std::uint64_t>(v), OrdreOctets::grosBoutiste);
    }
    void ecrisValeur(const DatePlist& v, const auto&, std::uint8_t) {
        sortie_.push_back(date << 4 | 3);
        ajoute(sortie_, std::bit_cast<std::uint64_t>(v.secondesDepuis2001), OrdreOctets::grosBoutiste);
    }
    void ecrisValeur(const std::string& v, const auto&, std::uint8_t) { ecrisTexte(v); }
    void ecrisValeur(const Octets& v, const auto&, std::uint8_t) {
        ecrisMarqueur(donnees, v.size());
        sortie_.insert(sortie_.end(), v.begin(), v.end());
    }
    void ecrisValeur(const ValeurPlist::Tableau& v, const std::vector<std::uint64_t>& membres,
                     std::uint8_t taille) {
        ecrisConteneur(tableau, v.size(), membres, taille);
    }
    void ecrisValeur(const DictionnairePlist&, const auto&, std::uint8_t) {} // listed as objects of their own

    void ecrisConteneur(Type type, std::size_t nombre, const std::vector<std::uint64_t>& membres,
                        std::uint8_t taille) {
        ecrisMarqueur(type, nombre);
        for (const auto membre : membres)
            ajouteLargeur(sortie_, membre, taille);
    }

    // Lengths under 15 fit in the marker; longer ones follow it as an integer object.
    void ecrisMarqueur(Type type, std::uint64_t nombre) {
        // 15 itself does not fit, since four set bits announce a separate length. An ASCII text of
        // 14 characters starts with 0x5E, one of 20 with 0x5F 0x10 0x14.
        if (nombre < 15) {
            sortie_.push_back(static_cast<std::uint8_t>(type << 4 | nombre));
            return;
        }
        sortie_.push_back(static_cast<std::uint8_t>(type << 4 | 0xF));
        ecrisEntier(static_cast<std::int64_t>(nombre));
    }

    // Negative numbers take 8 bytes (the widths below 8 are read unsigned), others the narrowest width.
    void ecrisEntier(std::int64_t v) {
        const std::uint8_t octets = v < 0 ? 8 : largeur(static_cast<std::uint64_t>(v));
        // The marker holds the width's exponent: 300 takes 2 bytes and is written 0x11 0x01 0x2C.
        sortie_.push_back(static_cast<std::uint8_t>(entier << 4 | std::countr_zero(octets)));
        ajouteLargeur(sortie_, static_cast<std::uint64_t>(v), octets);
    }

    // ASCII text as bytes, any other as UTF-16 big-endian.
    void ecrisTexte(const std::string& texte) {
        if (std::all_of(texte.begin(), texte.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            ecrisMarqueur(ascii, texte.size());
            sortie_.insert(sortie_.end(), texte.begin(), texte.end());
            return;
        }
        const auto unites = Utf8::enUtf16(texte);
        if (!unites) throw ErreurAirPlay::messageIllisible("plist impossible à encoder : texte non UTF-8");
        // The length counts 16-bit units, neither bytes nor characters: "é" gives 0x61 0x00 0xE9,
        // and a character beyond U+FFFF counts as two.
        ecrisMarqueur(utf16, unites->size());
        for (const auto unite : *unites)
            ajoute(sortie_, static_cast<std::uint16_t>(unite), OrdreOctets::grosBoutiste);
    }

    std::vector<Objet> objets_;
    Octets sortie_;
};

} // namespace

Octets encode(const DictionnairePlist& dictionnaire) {
    return Ecrivain().ecris(dictionnaire);
}

DictionnairePlist decode(OctetsVue octets) {
    // The size is tested first because std::equal reads as many bytes as the signature has.
    const bool estBinaire =
        octets.size() >= signature.size() && std::equal(signature.begin(), signature.end(), octets.begin());
    // Whatever lacks the signature, empty input included, goes to the XML reader, which throws if
    // it cannot read it.
    auto racine = estBinaire ? LecturePlist::binaire(octets) : LecturePlist::xml(octets);
    auto* dictionnaire = racine.si<DictionnairePlist>();
    if (!dictionnaire) throw LecturePlist::sansDictionnaire();
    return std::move(*dictionnaire);
}

} // namespace AuralinAirPlay::PlistBinaire
