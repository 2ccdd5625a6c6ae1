/*
 * Turns the application's readings into what the panel's QML draws: a map of texts and flags, an
 * artwork image, a tint and one tile model per room. regle does the whole conversion each time:
 * regleEnTete fills the header's keys, couleurTeinte picks the tint, regleTuiles matches tiles to
 * rooms, and vueChange is emitted last. The readings are kept so that a change of the statistics
 * setting can run the same path again. User actions go the other way, from the tiles' signals and
 * basculeLecture to the callbacks in actions.
 */
#include "app/Panneau/ModeleVuePanneau.hpp"

#include "app/Etat/ResumePieces.hpp"
#include "app/Etat/Texte.hpp"
#include "app/Etat/TextesCapture.hpp"
#include "app/Etat/TextesPieces.hpp"
#include "app/Etat/TextesSalles.hpp"
#include "app/Etat/TextesSources.hpp"
#include "app/Panneau/ImagesApps.hpp"
#include "app/Panneau/Mesures.hpp"
#include "app/Panneau/ModelePanneau.hpp"
#include "app/Panneau/PochetteVue.hpp"
#include "app/Panneau/ReglesPanneau.hpp"
#include "app/Panneau/TexteAffiche.hpp"
#include "app/Panneau/TextesPanneau.hpp"
#include "app/Panneau/TuileDePiece.hpp"

#include <QStringList>

#include <algorithm>
#include <unordered_map>

namespace Auralin {

namespace {

QString qt(const std::string& texte) {
    return QString::fromStdString(texte);
}

QString t(const char* cle) {
    return qt(Texte::t(cle));
}

// The app's desktop-entry files, for its icon.
QStringList entreesBureau(AppSuivie app) {
    // Made at the first call and kept for the rest of the run. The table gives bare identifiers,
    // so an entry "lecteur" becomes the file name "lecteur.desktop".
    static const TableIdentites table = TableIdentites::standard();
    QStringList entrees;
    for (const auto& id : table.de(appEnEcoute(app)).entreesBureau)
        entrees << qt(id) + QStringLiteral(".desktop");
    return entrees;
}

QString texteDuPied(ContenuPied contenu) {
    switch (contenu) {
    case ContenuPied::rienNeJoue:
        return t("No music playing");
    case ContenuPied::musiqueSurCeMac:
        return t("Music is playing on this Mac");
    case ContenuPied::surCeMac:
        // An empty summary, with no room on, gives the footer the same wording the summary uses
        // elsewhere for that case.
        return qt(Texte::resume(ResumePieces{}));
    case ContenuPied::autresSons:
        break;
    }
    return t("Other sounds stay on this Mac");
}

QString nomPresentation(PresentationPieces presentation) {
    switch (presentation) {
    case PresentationPieces::aucunePiece:
        return QStringLiteral("aucunePiece");
    case PresentationPieces::liste:
        return QStringLiteral("liste");
    case PresentationPieces::defilante:
        break;
    }
    return QStringLiteral("defilante");
}

} // namespace

// Both references are kept, not owned, so the panel model and the icon source must outlive this
// object.
ModeleVuePanneau::ModeleVuePanneau(ModelePanneau& modele, ImagesApps& apps, QObject* parent)
    : QObject(parent), modele_(modele), apps_(apps) {
    // The tiles' statistics line follows the menu's setting at once.
    connect(&modele_, &ModelePanneau::statistiquesMontreesChange, this, [this] { regle(lectures_); });
    // Default readings fill the map with all its keys before a view first reads it.
    regle({});
}

ModeleVuePanneau::~ModeleVuePanneau() = default;

// The list only lends its pointers: tuiles_ keeps ownership, and a tile goes away once its room
// has left the readings.
QList<QObject*> ModeleVuePanneau::tuiles() const {
    QList<QObject*> liste;
    for (const auto& tuile : tuiles_)
        liste << tuile.get();
    return liste;
}

void ModeleVuePanneau::regleSombre(bool sombre) {
    if (sombre_ == sombre) return;
    sombre_ = sombre;
    // Reaches the tiles that exist now; those made later get sombre_ in regleTuiles.
    for (const auto& tuile : tuiles_)
        tuile->regleSombre(sombre);
    Q_EMIT sombreChange();
}

void ModeleVuePanneau::regle(const LecturesPanneau& lectures) {
    // The statistics setting's handler passes lectures_ itself, which needs no copy onto itself.
    if (&lectures != &lectures_) lectures_ = lectures;
    QVariantMap vue;
    regleEnTete(lectures.enTete, vue);
    vue[QStringLiteral("erreurLecture")] = lectures.erreurLecture ? qt(*lectures.erreurLecture) : QString();

    // Null when the capture has not failed; the keys below are filled either way, with an empty
    // message in that case.
    const EchecCapture* echec = lectures.capture.echec() ? &*lectures.capture.echec() : nullptr;
    vue[QStringLiteral("echec")] = echec != nullptr;
    vue[QStringLiteral("titreEchec")] = t("No sound to your speakers");
    vue[QStringLiteral("messageEchec")] = echec ? qt(Texte::echecCapture(*echec, lectures.source)) : QString();
    // The settings button is offered only for a failure that says a permission should be checked.
    vue[QStringLiteral("reglages")] = echec && echec->autorisationAVerifier();
    vue[QStringLiteral("texteReglages")] = t("Open System Settings");

    const ResumePieces resume = ResumePieces::depuis(lectures.pieces);
    vue[QStringLiteral("piecesMontrees")] = piecesMontrees(lectures.enTete, lectures.pieces);
    vue[QStringLiteral("ecouterSur")] = t("Listen on");
    const auto allumees = static_cast<std::int64_t>(resume.allumees.size());
    // The counter starts at two rooms: with one room on the text is empty, with two it gives their
    // number.
    vue[QStringLiteral("compteur")] = allumees >= 2 ? qt(Texte::nombreDePieces(allumees)) : QString();
    vue[QStringLiteral("presentation")] = nomPresentation(presentationPieces(lectures.pieces.size()));
    vue[QStringLiteral("aucunePieceTexte")] = lectures.reseauLocal == AutorisationReseauLocal::enAttente
                                                  ? t("Looking for speakers…")
                                                  : t("No speakers found");
    vue[QStringLiteral("aucunePieceRefusee")] = lectures.reseauLocal == AutorisationReseauLocal::probablementRefusee;
    // Receivers limited to AirPlay 1 explain an empty list better than the permission does, so
    // their text comes first when there is one. Their names pass through textesAffiches before
    // they enter it.
    const auto airPlay1Seul = Texte::airPlay1Seul(textesAffiches(lectures.recepteursAirPlay1Seul));
    vue[QStringLiteral("aucunePieceExplication")] =
        airPlay1Seul ? qt(airPlay1Seul->constat + " " + airPlay1Seul->remede)
                     : t("Auralin needs local network access to see your AirPlay speakers.");
    vue[QStringLiteral("texteReseauLocal")] = t("Check local network access");

    vue[QStringLiteral("pied")] =
        texteDuPied(contenuPied(lectures.enTete, resume.surCeMac(), echec != nullptr));
    vue[QStringLiteral("plus")] = t("More options");
    vue[QStringLiteral("miseAJour")] = t("Update available");

    // The artwork was set by regleEnTete; the tint and the tiles follow before the map is
    // replaced, so a listener of vueChange finds all four made from the same readings.
    // tuilesChange may be emitted earlier, inside regleTuiles, while vue_ still holds the previous
    // map.
    teinte_ = couleurTeinte(lectures.enTete);
    regleTuiles(lectures);
    vue_ = std::move(vue);
    Q_EMIT vueChange();
}

// Resets the header's keys, then lets one of three cases overwrite its own: a track, else a source
// without track details, else nothing playing. Without the reset, a key that a case leaves out
// would be missing from the new map.
void ModeleVuePanneau::regleEnTete(const EnTete& enTete, QVariantMap& vue) {
    // Every key the header views read is present whatever the header.
    pochette_ = QImage();
    for (const char* cle : {"titre", "secondeLigne", "libellePochette", "libelleLecture", "appSource",
                            "libelleOuvrir", "rienTitre", "rienSousTitre"})
        vue[QLatin1String(cle)] = QString();
    vue[QStringLiteral("repereSecondeLigne")] = QStringLiteral("panneau.artiste");
    vue[QStringLiteral("iconeLecture")] = QStringLiteral("play");
    vue[QStringLiteral("entreesApp")] = QStringList();
    vue[QStringLiteral("raccourcis")] = QVariantList();
    vue[QStringLiteral("aPochette")] = false;
    vue[QStringLiteral("commandes")] = false;
    vue[QStringLiteral("ouvrirSource")] = false;
    vue[QStringLiteral("libelleSuivant")] = t("Next");
    // An empty list tells the view there is no entry to take an icon from, as for an app that is
    // not installed.
    const auto entreesSiInstallee = [this](AppSuivie app) {
        return modele_.installee(app) ? entreesBureau(app) : QStringList();
    };
    if (const auto* morceau = enTete.enMorceau()) {
        vue[QStringLiteral("enTete")] = QStringLiteral("morceau");
        // The title and the artist are what the player says.
        vue[QStringLiteral("titre")] = texteAffiche(qt(morceau->titre));
        // For music playing on another device the message takes the artist's place, and the line's
        // identifier changes with it.
        if (morceau->ailleurs) {
            vue[QStringLiteral("secondeLigne")] = t("Playing on another device");
            vue[QStringLiteral("repereSecondeLigne")] = QStringLiteral("panneau.ailleurs");
        } else {
            vue[QStringLiteral("secondeLigne")] =
                morceau->artiste ? texteAffiche(qt(*morceau->artiste)) : QString();
            vue[QStringLiteral("repereSecondeLigne")] = QStringLiteral("panneau.artiste");
        }
        PochetteVue pochette(*morceau, false, pochettes_);
        // Moved out before aPochette is worked out from it below; the label is a separate member
        // and is still there to read.
        pochette_ = std::move(pochette.image);
        vue[QStringLiteral("entreesApp")] = entreesSiInstallee(morceau->app);
        vue[QStringLiteral("aPochette")] = !pochette_.isNull();
        vue[QStringLiteral("libellePochette")] = pochette.libelle;
        vue[QStringLiteral("commandes")] = morceau->commandes;
        // Kept outside the map because basculeLecture chooses between pausing and resuming from
        // it.
        joue_ = morceau->joue;
        vue[QStringLiteral("iconeLecture")] = joue_ ? QStringLiteral("pause") : QStringLiteral("play");
        vue[QStringLiteral("libelleLecture")] = joue_ ? t("Pause") : t("Play");
        return;
    }
    if (const auto* source = enTete.enSourceSeule()) {
        vue[QStringLiteral("enTete")] = QStringLiteral("sourceSeule");
        vue[QStringLiteral("titre")] = qt(source->titre);
        vue[QStringLiteral("secondeLigne")] = qt(source->sousTitre);
        vue[QStringLiteral("repereSecondeLigne")] = QStringLiteral("panneau.artiste");
        // The source may have no app, and an app without an installed entry could not be opened:
        // in both cases the reset values stay and no open button is offered.
        if (source->app && modele_.installee(*source->app)) {
            vue[QStringLiteral("entreesApp")] = entreesBureau(*source->app);
            vue[QStringLiteral("ouvrirSource")] = true;
            // The raw value, not the displayed name: it is the form in which
            // ModelePanneau::ouvreApp takes an app.
            vue[QStringLiteral("appSource")] = qt(std::string(valeurBrute(*source->app)));
            vue[QStringLiteral("libelleOuvrir")] = qt(Texte::ouvrir(*source->app));
        }
        return;
    }
    vue[QStringLiteral("enTete")] = QStringLiteral("rienNeJoue");
    vue[QStringLiteral("rienTitre")] = t("Nothing playing");
    vue[QStringLiteral("rienSousTitre")] = t("Start some music and it shows up here.");
    QVariantList raccourcis;
    for (AppSuivie app : toutesLesApps) {
        // Asked once per row, so that the flag, the label and the entries agree. An app that is
        // not installed keeps its shortcut, with another label and no entries.
        const bool installee = modele_.installee(app);
        raccourcis << QVariantMap{
            {QStringLiteral("app"), qt(std::string(valeurBrute(app)))},
            {QStringLiteral("nom"), qt(Texte::nom(app))},
            {QStringLiteral("installee"), installee},
            {QStringLiteral("libelle"), qt(installee ? Texte::ouvrir(app) : Texte::nonInstallee(app))},
            {QStringLiteral("entrees"), installee ? entreesBureau(app) : QStringList()},
        };
    }
    vue[QStringLiteral("raccourcis")] = raccourcis;
}

// Tries the artwork first, then the icon of the app. A track whose artwork is absent or yields no
// tint falls through to its app; with no app, or no tint from its icon, the result is an invalid
// QColor, which stands for no tint.
QColor ModeleVuePanneau::couleurTeinte(const EnTete& enTete) {
    std::optional<AppSuivie> app;
    if (const auto* morceau = enTete.enMorceau()) {
        if (morceau->pochette)
            if (const auto couleur = pochettes_.teinte(Pochettes::octets(*morceau->pochette)))
                return Mesures::qcolor(*couleur);
        app = morceau->app;
    } else if (const auto* source = enTete.enSourceSeule()) {
        app = source->app;
    }
    if (!app) return {};
    // The raw value names the app to the tint store, and the icon is passed as a function, to be
    // loaded only if the store calls it.
    const auto couleur = pochettes_.teinteApp(qt(std::string(valeurBrute(*app))),
                                              [&] { return apps_.icone(entreesBureau(*app), 64); });
    return couleur ? Mesures::qcolor(*couleur) : QColor();
}

// Matches tiles to rooms by identifier. Going from rooms A, B to B, C keeps B's tile with its
// running press, makes one for C and retires A's. A tile kept this way announces new values
// through its own change signal, so a mere level change does not make the view rebuild its list.
void ModeleVuePanneau::regleTuiles(const LecturesPanneau& lectures) {
    const bool montrees = modele_.statistiquesMontrees();
    std::vector<QString> ordreAvant;
    std::unordered_map<std::string, std::unique_ptr<ModeleTuile>> anciennes;
    for (auto& tuile : tuiles_) {
        // The identifiers are noted in order before the tiles move into the map, which keeps no
        // order and could not show that A, B became B, A.
        ordreAvant.push_back(tuile->id());
        anciennes.emplace(tuile->id().toStdString(), std::move(tuile));
    }
    std::vector<std::unique_ptr<ModeleTuile>> nouvelles;
    std::vector<QString> ordre;
    for (const Piece& piece : lectures.pieces) {
        std::unique_ptr<ModeleTuile> tuile;
        if (const auto trouvee = anciennes.find(piece.id.valeurBrute()); trouvee != anciennes.end()) {
            tuile = std::move(trouvee->second);
            // Taking out each tile found leaves in the map only those whose room is gone, which
            // are disposed of at the end.
            anciennes.erase(trouvee);
        } else {
            tuile = std::make_unique<ModeleTuile>(textesTuile());
            tuile->regleSombre(sombre_);
            // A copy for the handlers below, which outlive the loop's reference to the room. They
            // are connected only when a tile is made: connecting again on reuse would send each
            // request twice. They read actions when the signal comes, so the callbacks can be
            // replaced after the tiles exist.
            const auto id = piece.id;
            connect(tuile.get(), &ModeleTuile::allume, this, [this, id] { actions.allume(id); });
            connect(tuile.get(), &ModeleTuile::eteins, this, [this, id] { actions.eteins(id); });
            connect(tuile.get(), &ModeleTuile::regleVolume, this,
                    [this, id](double niveau) { actions.regleVolume(id, niveau); });
        }
        // A room without measurements is normal: it gets std::nullopt, and its tile is still
        // updated.
        const auto statistiques = lectures.statistiques.find(piece.id);
        tuile->regle(donneesTuile(piece,
                                  statistiques == lectures.statistiques.end()
                                      ? std::nullopt
                                      : std::optional<StatistiquesPiece>(statistiques->second),
                                  montrees));
        ordre.push_back(tuile->id());
        nouvelles.push_back(std::move(tuile));
    }
    tuiles_ = std::move(nouvelles);
    // The view may still hold a tile of a room gone until it has built its new list.
    for (auto& [id, tuile] : anciennes)
        tuile.release()->deleteLater();
    // Only a new list of rooms (or a new order) makes the view build its tiles again.
    if (ordre != ordreAvant) Q_EMIT tuilesChange();
}

// joue_ is not changed here. It follows the readings, so a second call before regle brings a new
// track state asks for the same thing again.
void ModeleVuePanneau::basculeLecture() {
    if (joue_)
        actions.pause();
    else
        actions.reprend();
}

void ModeleVuePanneau::ouvreReglagesSon() {
    modele_.ouvreReglagesSon();
}

} // namespace Auralin
