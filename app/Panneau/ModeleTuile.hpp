#pragma once
// The view model of one room tile: the room as plain values in, what the tile shows and the decisions of its
// gesture out. The QML tile only binds to it and reports the pointer; the room's actions leave through the
// signals `allume`, `eteins`, `regleVolume` and `ouvreAction`, for whoever holds the application state.
// Visible texts arrive already looked up in the interface language.

#include "app/Panneau/AllureTuile.hpp"
#include "app/Panneau/EtatTuile.hpp"
#include "app/Panneau/Icone.hpp"
#include "app/Panneau/SuiviGesteTuile.hpp"

#include <QColor>
#include <QObject>
#include <QString>

#include <optional>

namespace Auralin {

// One room as the tile shows it.
struct DonneesTuile {
    QString id;                     // the room's identifier, in the accessibility names
    QString nom;                    // as the network gave it; empty for a room never named
    Icone genre = Icone::speaker;   // the kind's drawing
    EtatTuile etat = EtatTuile::eteinte;
    std::optional<double> volume;   // 0 to 1, none until known
    QString volumeRefuse;           // why the last level change was refused, empty when it was not
    bool vue = true;
    bool aReprendre = false;
    QString explication;            // empty when the room needs none
    bool action = false;            // "Open Home" applies
    bool montreStatistiques = false;
    QString statistiques;           // the statistics line's text
    QString etatLu;                 // the state as accessibility clients read it
};

// The tile's texts, looked up by the caller.
struct TextesTuile {
    QString pieceSansNom = QStringLiteral("Saved room");
    QString attenteMusique = QStringLiteral("Waiting for music");
    QString horsReseau = QStringLiteral("Not on the network");
    QString connexion = QStringLiteral("Connecting…");
    QString ouvrirMaison = QStringLiteral("Open Home");
};

class ModeleTuile : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool sombre READ sombre WRITE regleSombre NOTIFY change)
    Q_PROPERTY(QString id READ id NOTIFY change)
    Q_PROPERTY(QString nom READ nom NOTIFY change)
    Q_PROPERTY(QString icone READ icone NOTIFY change)
    // "", "warn", "bars" or "texte" (then `texteSuite`).
    Q_PROPERTY(QString suite READ suite NOTIFY change)
    Q_PROPERTY(QString texteSuite READ texteSuite NOTIFY change)
    Q_PROPERTY(QString aideSuite READ aideSuite NOTIFY change)
    // The fill's share of the tile, negative when the tile shows none.
    Q_PROPERTY(qreal niveau READ niveau NOTIFY change)
    Q_PROPERTY(qreal opacite READ opacite NOTIFY change)
    Q_PROPERTY(qreal opaciteNom READ opaciteNom NOTIFY change)
    Q_PROPERTY(QString explication READ explication NOTIFY change)
    Q_PROPERTY(bool boutonAction READ boutonAction NOTIFY change)
    Q_PROPERTY(QString texteAction READ texteAction NOTIFY change)
    Q_PROPERTY(bool ligneStatistiques READ ligneStatistiques NOTIFY change)
    Q_PROPERTY(QString statistiques READ statistiques NOTIFY change)
    Q_PROPERTY(QString etatLu READ etatLu NOTIFY change)
    Q_PROPERTY(bool accessible READ accessible NOTIFY change)
    Q_PROPERTY(QColor couleurFond READ couleurFond NOTIFY change)
    Q_PROPERTY(QColor couleurBord READ couleurBord NOTIFY change)
    Q_PROPERTY(QColor couleurRemplissage READ couleurRemplissage NOTIFY change)
    Q_PROPERTY(QColor couleurIcone READ couleurIcone NOTIFY change)
    Q_PROPERTY(QColor couleurNom READ couleurNom NOTIFY change)
    Q_PROPERTY(QColor couleurSurRemplissage READ couleurSurRemplissage NOTIFY change)
    Q_PROPERTY(QColor couleurTexteEtat READ couleurTexteEtat NOTIFY change)
    Q_PROPERTY(QColor couleurExplication READ couleurExplication NOTIFY change)

public:
    explicit ModeleTuile(TextesTuile textes = {}, QObject* parent = nullptr);

    // The room changed (the list hands the tile a new room): the running press goes on.
    void regle(DonneesTuile donnees);
    const DonneesTuile& donnees() const { return donnees_; }
    const GesteTuile& geste() const { return suivi_.geste(); }

    bool sombre() const { return sombre_; }
    void regleSombre(bool sombre);

    QString id() const { return donnees_.id; }
    QString nom() const;
    QString icone() const;
    QString suite() const;
    QString texteSuite() const;
    QString aideSuite() const;
    qreal niveau() const;
    qreal opacite() const { return allure_.opacite; }
    qreal opaciteNom() const { return allure_.opaciteNom; }
    QString explication() const { return donnees_.explication; }
    bool boutonAction() const { return allure_.boutonAction; }
    QString texteAction() const { return textes_.ouvrirMaison; }
    bool ligneStatistiques() const { return allure_.ligneStatistiques; }
    QString statistiques() const { return donnees_.statistiques; }
    QString etatLu() const { return donnees_.etatLu; }
    bool accessible() const { return allure_.accessible; }
    QColor couleurFond() const;
    QColor couleurBord() const;
    QColor couleurRemplissage() const;
    QColor couleurIcone() const;
    QColor couleurNom() const;
    QColor couleurSurRemplissage() const;
    QColor couleurTexteEtat() const;
    QColor couleurExplication() const;

    // The pointer, in the tile's coordinates: the whole translation since the press. The press itself is a
    // movement of (0, 0).
    Q_INVOKABLE void appuiBouge(qreal dx, qreal dy);
    Q_INVOKABLE void appuiFini();
    Q_INVOKABLE void appuiAnnule();
    // The toggle of a tap, also the action of the tile's accessibility button.
    Q_INVOKABLE void bascule();
    // One accessibility level step (+1 or -1), for a room that is on.
    Q_INVOKABLE void ajuste(int sens);
    Q_INVOKABLE void demandeAction();

Q_SIGNALS:
    void change();
    void allume();
    void eteins();
    void regleVolume(double niveau);
    void ouvreAction();

private:
    void recalcule();

    TextesTuile textes_;
    DonneesTuile donnees_;
    SuiviGesteTuile suivi_;
    AllureTuile allure_;
    CouleursTuile couleurs_;
    bool sombre_ = false;
};

} // namespace Auralin
