/*
 * Converts between a pair-setup body and an ordered list of typed values, and renders that list as
 * text. encode splits each value into items of at most 255 bytes and decode joins them again, so
 * callers handle whole values whatever their length. valeur and octet both search through premier,
 * while genreDepuisBrut and resume share the table noms. The order of elements_ and its duplicates
 * are kept, and both count in equality.
 */
#include "airplay/Appairage/AppairageTLV8.hpp"

#include "airplay/Commun/LecteurOctets.hpp"
#include "airplay/Commun/Utf8.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Hexadecimal.hpp"

#include <algorithm>
#include <array>

namespace AuralinAirPlay {

namespace {

constexpr std::size_t longueurMaxItem = 255;

struct Nom {
    AppairageTLV8::Genre genre;
    std::string_view texte;
};

// A Genre missing from this table would be shown in hexadecimal and reported as unknown by
// genreDepuisBrut, so a new enumerator needs a row here and a larger array size.
constexpr std::array<Nom, 12> noms{{
    {AppairageTLV8::Genre::method, "Method"},
    {AppairageTLV8::Genre::identifier, "Identifier"},
    {AppairageTLV8::Genre::salt, "Salt"},
    {AppairageTLV8::Genre::publicKey, "PublicKey"},
    {AppairageTLV8::Genre::proof, "Proof"},
    {AppairageTLV8::Genre::encryptedData, "EncryptedData"},
    {AppairageTLV8::Genre::seqNo, "SeqNo"},
    {AppairageTLV8::Genre::error, "Error"},
    {AppairageTLV8::Genre::backOff, "BackOff"},
    {AppairageTLV8::Genre::signature, "Signature"},
    {AppairageTLV8::Genre::name, "Name"},
    {AppairageTLV8::Genre::flags, "Flags"},
}};

// Types whose short values the summary shows as numbers.
bool estLisible(std::uint8_t type) noexcept {
    using G = AppairageTLV8::Genre;
    for (G genre : {G::method, G::seqNo, G::error, G::backOff, G::flags})
        if (type == static_cast<std::uint8_t>(genre)) return true;
    return false;
}

std::string nomDuType(std::uint8_t type) {
    for (const Nom& nom : noms)
        if (static_cast<std::uint8_t>(nom.genre) == type) return std::string(nom.texte);
    return "0x" + Auralin::texteHex(std::span(&type, 1), Auralin::CasseHex::majuscules);
}

std::string texteValeur(const AppairageTLV8::Element& element) {
    // Everything else is shown by its length alone, which keeps salts, proofs and keys out of the
    // text.
    if (!estLisible(element.type) || element.valeur.size() > 2)
        return std::to_string(element.valeur.size()) + " octets";
    unsigned nombre = 0;
    // Little-endian: bytes 2 then 1 give 2 + 256 = 258, and an empty value gives 0.
    for (std::size_t i = 0; i < element.valeur.size(); ++i)
        nombre |= unsigned{element.valeur[i]} << (8 * i);
    std::string texte = std::to_string(nombre);
    if (element.type == static_cast<std::uint8_t>(AppairageTLV8::Genre::error)) {
        // The cast drops the high byte, so 258 would find entry 2; the test against 0xFF below
        // makes it "inconnue" instead.
        const auto nom = AppairageTLV8::nomsErreurs.find(static_cast<std::uint8_t>(nombre));
        const bool connu = nombre <= 0xFF && nom != AppairageTLV8::nomsErreurs.end();
        texte += " (" + std::string(connu ? nom->second : "inconnue") + ")";
    }
    return texte;
}

} // namespace

const std::map<std::uint8_t, std::string_view> AppairageTLV8::nomsErreurs{
    {1, "Unknown"},  {2, "Authentication"}, {3, "BackOff"}, {4, "MaxPeers"},
    {5, "MaxTries"}, {6, "Unavailable"},    {7, "Busy"},
};

std::optional<AppairageTLV8::Genre> AppairageTLV8::genreDepuisBrut(std::uint8_t brut) noexcept {
    for (const Nom& nom : noms)
        if (static_cast<std::uint8_t>(nom.genre) == brut) return nom.genre;
    return std::nullopt;
}

AppairageTLV8::AppairageTLV8(std::initializer_list<std::pair<Genre, Octets>> paires) {
    elements_.reserve(paires.size());
    for (const auto& [genre, valeur] : paires)
        elements_.push_back({static_cast<std::uint8_t>(genre), valeur});
}

void AppairageTLV8::ajoute(Genre genre, std::uint8_t octet) {
    elements_.push_back({static_cast<std::uint8_t>(genre), Octets{octet}});
}

// The pointer leads into elements_ and may dangle once the list grows, so use it before adding
// anything.
const AppairageTLV8::Element* AppairageTLV8::premier(Genre genre) const noexcept {
    const auto trouve = std::find_if(elements_.begin(), elements_.end(), [genre](const Element& element) {
        return element.type == static_cast<std::uint8_t>(genre);
    });
    return trouve == elements_.end() ? nullptr : &*trouve;
}

std::optional<Octets> AppairageTLV8::valeur(Genre genre) const {
    if (const Element* element = premier(genre)) return element->valeur;
    return std::nullopt;
}

std::optional<std::uint8_t> AppairageTLV8::octet(Genre genre) const {
    const Element* element = premier(genre);
    // Absent, empty and longer values all give nullopt, so a caller comparing with an expected
    // number rejects them together.
    if (element == nullptr || element->valeur.size() != 1) return std::nullopt;
    return element->valeur.front();
}

Octets AppairageTLV8::encode() const {
    Octets corps;
    for (const Element& element : elements_) {
        // An empty value still makes one two-byte item.
        std::size_t position = 0;
        // A 384-byte value makes items of 255 and 129 bytes, 388 bytes with their headers. A value
        // of exactly 255 bytes makes a single item, with no empty one after it.
        do {
            const std::size_t taille = std::min(longueurMaxItem, element.valeur.size() - position);
            corps.push_back(element.type);
            corps.push_back(static_cast<std::uint8_t>(taille));
            const auto debut = element.valeur.begin() + static_cast<std::ptrdiff_t>(position);
            corps.insert(corps.end(), debut, debut + static_cast<std::ptrdiff_t>(taille));
            position += taille;
        } while (position < element.valeur.size());
    }
    return corps;
}

AppairageTLV8 AppairageTLV8::decode(OctetsVue corps) {
    LecteurOctets lecteur(corps);
    AppairageTLV8 liste;
    bool precedentPlein = false;
    while (!lecteur.estFini()) {
        const auto type = lecteur.lit<std::uint8_t>(OrdreOctets::grosBoutiste);
        const auto longueur = lecteur.lit<std::uint8_t>(OrdreOctets::grosBoutiste);
        Octets valeur = lecteur.litOctets(longueur);
        // Only a full item can be continued: two short items of the same type in a row stay two
        // elements. The flag becomes true only after an item has been stored, so back() has an
        // element to refer to.
        if (precedentPlein && liste.elements_.back().type == type) {
            Octets& suite = liste.elements_.back().valeur;
            suite.insert(suite.end(), valeur.begin(), valeur.end());
        } else {
            // The limit counts elements, not items, so the pieces of a long value count once; the
            // 257th element is refused before it is stored.
            if (liste.elements_.size() == elementsMax)
                throw ErreurAirPlay::messageIllisible("message TLV8 de plus de " +
                                                      std::to_string(elementsMax) + " éléments");
            liste.elements_.push_back({type, std::move(valeur)});
        }
        // Looks at this item's length, not the joined value's: after 255 + 129 bytes the next item
        // starts a new element.
        precedentPlein = longueur == longueurMaxItem;
    }
    return liste;
}

std::string AppairageTLV8::resume() const {
    std::string texte;
    for (const Element& element : elements_) {
        // Stops only once past the limit, so that apercu still receives a text long enough to be
        // cut, while a long list costs little.
        if (texte.size() > Utf8::longueurApercu) break;
        if (!texte.empty()) texte += ", ";
        texte += nomDuType(element.type) + "=" + texteValeur(element);
    }
    return Utf8::apercu(texte);
}

} // namespace AuralinAirPlay
