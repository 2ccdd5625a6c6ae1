#include "app/EnEcoute/ProprietesMpris.hpp"

namespace Auralin {

namespace {

using AuralinPlateforme::DictionnaireDBus;
using AuralinPlateforme::ValeurDBus;

constexpr std::string_view sansMorceau = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

std::optional<std::string> texte(const ValeurDBus* valeur) {
    const auto* texte = valeur ? valeur->texte() : nullptr;
    return texte ? std::optional<std::string>(*texte) : std::nullopt;
}

ValeurDBus commeTexte(std::string texte) { return {"s", std::move(texte)}; }

} // namespace

const ValeurDBus* ProprietesMpris::metadonnee(const char* cle) const {
    const auto metadonnees = proprietes_.find("Metadata");
    if (metadonnees == proprietes_.end()) return nullptr;
    const auto* dictionnaire = metadonnees->second.dictionnaire();
    if (!dictionnaire) return nullptr;
    const auto trouvee = dictionnaire->find(cle);
    return trouvee == dictionnaire->end() ? nullptr : &trouvee->second;
}

std::optional<std::string> ProprietesMpris::texteDeMetadonnee(const char* cle) const {
    return texte(metadonnee(cle));
}

std::optional<std::string> ProprietesMpris::etat() const {
    const auto trouvee = proprietes_.find("PlaybackStatus");
    return texte(trouvee == proprietes_.end() ? nullptr : &trouvee->second);
}

std::optional<std::string> ProprietesMpris::titre() const { return texteDeMetadonnee("xesam:title"); }
std::optional<std::string> ProprietesMpris::album() const { return texteDeMetadonnee("xesam:album"); }
std::optional<std::string> ProprietesMpris::adressePochette() const { return texteDeMetadonnee("mpris:artUrl"); }

std::optional<std::string> ProprietesMpris::artiste() const {
    const auto* valeur = metadonnee("xesam:artist");
    if (!valeur) return std::nullopt;
    if (valeur->signature != "as") return texte(valeur);
    std::string joints;
    for (const auto& nom : std::get<std::vector<std::string>>(valeur->contenu))
        joints += (joints.empty() ? "" : ", ") + nom;
    return joints;
}

std::optional<std::string> ProprietesMpris::identifiant() const {
    auto identifiant = texteDeMetadonnee("mpris:trackid");
    if (identifiant == sansMorceau) return std::nullopt;
    return identifiant;
}

std::optional<bool> ProprietesMpris::capacite(const char* nom) const {
    const auto trouvee = proprietes_.find(nom);
    if (trouvee == proprietes_.end()) return std::nullopt;
    const auto* vrai = std::get_if<bool>(&trouvee->second.contenu);
    return vrai ? std::optional<bool>(*vrai) : std::nullopt;
}

DictionnaireDBus ProprietesMpris::commeNotification() const {
    DictionnaireDBus infos;
    const auto ajoute = [&infos](const char* cle, std::optional<std::string> valeur) {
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
