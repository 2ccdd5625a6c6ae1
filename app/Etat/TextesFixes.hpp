#pragma once
// The interface's fixed labels, in the current language.

#include "app/Etat/Texte.hpp"

namespace Auralin::Texte {

inline std::string pieceSansNom() {
    return t("Saved room");
}
inline std::string aucunePieceVue() {
    return t("No rooms found (local network access?)");
}
inline std::string sourceAutomatique() {
    return t("Automatic (the app that’s playing)");
}
inline std::string reprendreDernieresPieces() {
    return t("Resume last rooms at launch");
}
inline std::string ouvrirAuDemarrage() {
    return t("Open at login");
}
inline std::string toutArreter() {
    return t("Stop everything");
}
inline std::string quitter() {
    return t("Quit Auralin");
}
inline std::string pasPrete() {
    return t("not ready");
}
inline std::string pause() {
    return t("Pause");
}
inline std::string lecture() {
    return t("Play");
}
inline std::string suivant() {
    return t("Next");
}
inline std::string rienNeJoue() {
    return t("Nothing playing");
}

// The shell's two messages: the problem line of the fallback menu, and why no audio can be sent.
inline std::string probleme(std::string_view message) {
    return t("Auralin: %@", {message});
}
inline std::string envoiImpossible(std::string_view description) {
    return t("can’t send audio: %@", {description});
}

} // namespace Auralin::Texte
