/*
 * Fills an `InfoLecteur` from a notification's dictionary, in the constructor alone. Each lookup
 * yields null or nothing for a missing key or a value of the wrong kind, so one odd entry leaves
 * its own field absent and the others intact. The identifier falls back from the text "Track ID"
 * to the number "PersistentID", and `format` records the shape of the whole dictionary, keys not
 * used here included.
 */
#include "app/EnEcoute/InfoLecteur.hpp"

#include "fondation/Hexadecimal.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace Auralin {

namespace {

using AuralinPlateforme::DictionnaireDBus;
using AuralinPlateforme::ValeurDBus;

const ValeurDBus* entree(const DictionnaireDBus& infos, const char* cle) {
    const auto trouvee = infos.find(cle);
    return trouvee == infos.end() ? nullptr : &trouvee->second;
}

std::optional<std::string> texteNonVide(const DictionnaireDBus& infos, const char* cle) {
    const auto* valeur = entree(infos, cle);
    const auto* texte = valeur ? valeur->texte() : nullptr;
    if (!texte || texte->empty()) return std::nullopt;
    return *texte;
}

// The letters are the D-Bus codes of the integer, double and boolean types; the length test keeps
// out arrays such as "ai".
bool estNombre(const std::string& signature) {
    return signature.size() == 1 && std::string_view("ynqiuxtdb").find(signature[0]) != std::string_view::npos;
}

// The number's 64-bit pattern, as the player's unsigned identity. A double outside the signed 64-bit range
// (or not a number) gives none: converting it would be undefined.
std::optional<std::uint64_t> motif64(const ValeurDBus& valeur) {
    if (!estNombre(valeur.signature)) return std::nullopt;
    if (const auto* signe = std::get_if<std::int64_t>(&valeur.contenu)) return static_cast<std::uint64_t>(*signe);
    if (const auto* nonSigne = std::get_if<std::uint64_t>(&valeur.contenu)) return *nonSigne;
    if (const auto* vrai = std::get_if<bool>(&valeur.contenu)) return *vrai ? 1 : 0;
    if (const auto* reel = std::get_if<double>(&valeur.contenu)) {
        constexpr double limite = 9223372036854775808.0; // 2^63
        // NaN fails both comparisons, so the negated form refuses it too. -2^63 fits a signed
        // 64-bit integer and passes; 2^63 does not.
        if (!(*reel >= -limite && *reel < limite)) return std::nullopt;
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(*reel));
    }
    return std::nullopt;
}

const char* genre(const ValeurDBus& valeur) {
    if (const auto* texte = valeur.texte()) return texte->empty() ? "texte-vide" : "texte";
    if (estNombre(valeur.signature)) return "nombre";
    if (valeur.signature == "ay") return "donnees";
    return "autre";
}

} // namespace

InfoLecteur::InfoLecteur(AppEnEcoute app, const DictionnaireDBus* infosOuRien) : app(app) {
    static const DictionnaireDBus vide;
    const auto& infos = infosOuRien ? *infosOuRien : vide;

    const auto* etat = entree(infos, "Player State");
    if (const auto* mot = etat ? etat->texte() : nullptr) {
        if (*mot == "Playing")
            lecture = LectureEnEcoute::joue;
        else if (*mot == "Paused")
            lecture = LectureEnEcoute::enPause;
        // "Stopped" gives `aParle` true with no `lecture`; an unknown word leaves both unset, so
        // the two fields together tell stopped from not told.
        aParle = lecture || *mot == "Stopped";
    }
    titre = texteNonVide(infos, "Name");
    artiste = texteNonVide(infos, "Artist");
    album = texteNonVide(infos, "Album");
    identifiant = texteNonVide(infos, "Track ID");
    if (!identifiant)
        if (const auto* persistant = entree(infos, "PersistentID"))
            if (const auto motif = motif64(*persistant)) {
                // Most significant byte first: the number 26 gives "000000000000001A", and -1
                // gives sixteen F.
                std::array<std::uint8_t, 8> octets{};
                for (std::size_t i = 0; i < octets.size(); ++i)
                    octets[i] = static_cast<std::uint8_t>(*motif >> (56 - 8 * i));
                identifiant = texteHex(octets, CasseHex::majuscules);
            }

    std::vector<std::string> formes;
    for (const auto& [cle, valeur] : infos)
        formes.push_back(cle + ":" + genre(valeur));
    // Sorted so that the same keys and kinds give the same text whatever the dictionary's order,
    // such as "Name:texte, PersistentID:nombre".
    std::sort(formes.begin(), formes.end());
    for (const auto& forme : formes)
        format += (format.empty() ? "" : ", ") + forme;
}

} // namespace Auralin
