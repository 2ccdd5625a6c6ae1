/*
 * Turns a room of the application's state into the plain values a tile displays. donneesTuile()
 * copies the fields, converts strings to QString and takes its sentences from Texte; textesTuile()
 * supplies the fixed labels. Two mapping helpers reduce kinds and states to what the tile can
 * draw.
 */
#include "app/Panneau/TuileDePiece.hpp"

#include "app/Etat/Texte.hpp"
#include "app/Panneau/TexteAffiche.hpp"
#include "app/Panneau/TextesPanneau.hpp"

namespace Auralin {

namespace {

QString qt(const std::string& texte) {
    return QString::fromStdString(texte);
}

Icone dessinDuGenre(GenrePiece genre) {
    switch (genre) {
    case GenrePiece::homePod:
        return Icone::homepod;
    case GenrePiece::paire:
        return Icone::homepod2;
    // A kind without its own drawing gets the plain speaker.
    default:
        return Icone::speaker;
    }
}

EtatTuile etatTuile(EtatPiece::Cas cas) {
    switch (cas) {
    case EtatPiece::Cas::eteinte:
        return EtatTuile::eteinte;
    case EtatPiece::Cas::connexion:
        return EtatTuile::connexion;
    case EtatPiece::Cas::allumee:
        return EtatTuile::allumee;
    case EtatPiece::Cas::erreur:
        return EtatTuile::erreur;
    case EtatPiece::Cas::nonPriseEnCharge:
        break;
    }
    return EtatTuile::nonPriseEnCharge;
}

} // namespace

DonneesTuile donneesTuile(const Piece& piece, const std::optional<StatistiquesPiece>& statistiques,
                          bool montreStatistiques) {
    DonneesTuile donnees;
    donnees.id = qt(piece.id.valeurBrute());
    // The name goes in unchanged, empty when the room has none; the sentences below use the
    // cleaned form.
    donnees.nom = piece.nom ? qt(*piece.nom) : QString();
    donnees.genre = dessinDuGenre(piece.genre);
    donnees.etat = etatTuile(piece.etat.cas());
    donnees.volume = piece.volume;
    if (piece.erreurVolume) donnees.volumeRefuse = qt(Texte::volumeRefuse(*piece.erreurVolume));
    donnees.vue = piece.vue;
    donnees.aReprendre = piece.aReprendre;
    // The sentence names the room as the tile shows it: a name from the network, made harmless.
    const std::string nomMontre =
        piece.nom ? texteAffiche(qt(*piece.nom)).toStdString() : Texte::t("Saved room");
    if (const auto explication = Texte::explication(piece, nomMontre)) donnees.explication = qt(*explication);
    donnees.action = piece.action().has_value();
    donnees.montreStatistiques = montreStatistiques;
    if (montreStatistiques) donnees.statistiques = qt(Texte::statistiques(statistiques));
    // etatLu() takes the name from the piece, not from a parameter, so a copy carries the cleaned
    // one and the caller's piece stays as it was.
    Piece lue = piece;
    lue.nom = nomMontre;
    donnees.etatLu = qt(Texte::etatLu(lue));
    return donnees;
}

TextesTuile textesTuile() {
    // Filled by position: the order must match the members of TextesTuile.
    return {qt(Texte::t("Saved room")), qt(Texte::t("Waiting for music")), qt(Texte::t("Not on the network")),
            qt(Texte::t("Connecting…")), qt(Texte::t("Open Home"))};
}

} // namespace Auralin
