/*
 * Reads a player's property dictionary on demand, without copying it: the caller's dictionary must
 * outlive the object. Track texts go from the nested "Metadata" dictionary through a whole-text
 * step, then through the bound, and the notification is built from the same readers. A missing key
 * gives an absent value rather than an error.
 */
#include "app/EnEcoute/ProprietesMpris.hpp"

#include "airplay/Commun/Utf8.hpp"

#include <array>

namespace Auralin {

namespace {

using AuralinPlateforme::DictionnaireDBus;
using AuralinPlateforme::ValeurDBus;

constexpr std::string_view sansMorceau = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// The track's texts, each bounded the same way.
constexpr std::array<const char*, 5> clesTextes{"xesam:title", "xesam:artist", "xesam:album", "mpris:trackid",
                                                "mpris:artUrl"};

std::optional<std::string> texte(const ValeurDBus* valeur) {
    const auto* texte = valeur ? valeur->texte() : nullptr;
    return texte ? std::optional<std::string>(*texte) : std::nullopt;
}

ValeurDBus commeTexte(std::string texte) { return {"s", std::move(texte)}; }

} // namespace

// Points into the caller's dictionary, so it is valid only as long as that stays unchanged. Null
// covers a missing "Metadata", one that is not a dictionary, and a missing key.
const ValeurDBus* ProprietesMpris::metadonnee(const char* cle) const {
    const auto metadonnees = proprietes_.find("Metadata");
    if (metadonnees == proprietes_.end()) return nullptr;
    const auto* dictionnaire = metadonnees->second.dictionnaire();
    if (!dictionnaire) return nullptr;
    const auto trouvee = dictionnaire->find(cle);
    return trouvee == dictionnaire->end() ? nullptr : &trouvee->second;
}

std::optional<std::string> ProprietesMpris::texteEntier(const char* cle) const {
    const auto* valeur = metadonnee(cle);
    // The artists come as a list of texts, joined.
    if (!valeur || valeur->signature != "as" || std::string_view(cle) != "xesam:artist") return texte(valeur);
    std::string joints;
    // The separator depends on the text so far: "A" and "B" give "A, B", while a leading empty
    // name adds none. An empty list gives an empty text, not an absent one.
    for (const auto& nom : std::get<std::vector<std::string>>(valeur->contenu))
        joints += (joints.empty() ? "" : ", ") + nom;
    return joints;
}

std::optional<std::string> ProprietesMpris::texteBorne(const char* cle) const {
    auto entier = texteEntier(cle);
    if (!entier) return std::nullopt;
    return AuralinAirPlay::Utf8::apercu(*entier, tailleTexteMax);
}

std::optional<std::string> ProprietesMpris::etat() const {
    const auto trouvee = proprietes_.find("PlaybackStatus");
    return texte(trouvee == proprietes_.end() ? nullptr : &trouvee->second);
}

std::optional<std::string> ProprietesMpris::titre() const {
    return texteBorne("xesam:title");
}
std::optional<std::string> ProprietesMpris::artiste() const {
    return texteBorne("xesam:artist");
}
std::optional<std::string> ProprietesMpris::album() const {
    return texteBorne("xesam:album");
}
std::optional<std::string> ProprietesMpris::adressePochette() const {
    return texteBorne("mpris:artUrl");
}

std::optional<std::string> ProprietesMpris::identifiant() const {
    auto identifiant = texteBorne("mpris:trackid");
    // An absent identifier never equals the constant, so it falls through and is returned absent
    // as well.
    if (identifiant == sansMorceau) return std::nullopt;
    return identifiant;
}

std::vector<ProprietesMpris::TexteCoupe> ProprietesMpris::textesCoupes() const {
    std::vector<TexteCoupe> coupes;
    // Measured on the whole text, since the bounded one no longer tells its original size. A text
    // of exactly 4096 bytes is not listed, one of 4097 is. Joined artists count with their
    // separators.
    for (const char* cle : clesTextes)
        if (const auto entier = texteEntier(cle); entier && entier->size() > tailleTexteMax)
            coupes.push_back({cle, entier->size()});
    return coupes;
}

std::optional<bool> ProprietesMpris::capacite(const char* nom) const {
    const auto trouvee = proprietes_.find(nom);
    if (trouvee == proprietes_.end()) return std::nullopt;
    // A value of another type is absent, not false: callers can tell "no" from "not said".
    const auto* vrai = std::get_if<bool>(&trouvee->second.contenu);
    return vrai ? std::optional<bool>(*vrai) : std::nullopt;
}

DictionnaireDBus ProprietesMpris::commeNotification() const {
    DictionnaireDBus infos;
    const auto ajoute = [&infos](const char* cle, std::optional<std::string> valeur) {
        // An absent value adds no key, while an empty text is kept as an empty entry.
        if (valeur) infos.emplace(cle, commeTexte(std::move(*valeur)));
    };
    ajoute("Player State", etat());
    ajoute("Name", titre());
    ajoute("Artist", artiste());
    ajoute("Album", album());
    ajoute("Track ID", identifiant());
    return infos;
}

} // namespace Auralin
