#pragma once
// The panel column's view model: what PanneauVue.qml shows, made from the state's readings
// (`LecturesPanneau`) each time they change, with every text looked up in the interface language. The
// column's decisions (header, sections shown, list layout, footer, glow) are made here in C++; the view only
// binds to `vue`, `tuiles`, `pochette` and `teinte`.
//
// The user's requests leave through `ActionsPanneau`, filled by whoever holds the state. The room tiles are
// kept from one reading to the next by room: a tile being dragged keeps its gesture while the state
// publishes the levels it sends.

#include "app/Panneau/LecturesPanneau.hpp"
#include "app/Panneau/ModeleTuile.hpp"
#include "app/Panneau/Pochettes.hpp"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace Auralin {

class ImagesApps;
class ModelePanneau;

struct ActionsPanneau {
    std::function<void()> pause = [] {};
    std::function<void()> reprend = [] {};
    std::function<void()> suivant = [] {};
    std::function<void(const AuralinAirPlay::IdentifiantEnceinte&)> allume = [](const auto&) {};
    std::function<void(const AuralinAirPlay::IdentifiantEnceinte&)> eteins = [](const auto&) {};
    std::function<void(const AuralinAirPlay::IdentifiantEnceinte&, double)> regleVolume = [](const auto&, double) {};
};

class ModeleVuePanneau : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap vue READ vue NOTIFY vueChange)
    Q_PROPERTY(QList<QObject*> tuiles READ tuiles NOTIFY tuilesChange)
    Q_PROPERTY(QImage pochette READ pochette NOTIFY vueChange)
    // Invalid when no glow is drawn.
    Q_PROPERTY(QColor teinte READ teinte NOTIFY vueChange)
    Q_PROPERTY(bool sombre READ sombre WRITE regleSombre NOTIFY sombreChange)

public:
    // `modele` and `apps` outlive the view model.
    ModeleVuePanneau(ModelePanneau& modele, ImagesApps& apps, QObject* parent = nullptr);
    ~ModeleVuePanneau() override;

    ActionsPanneau actions;

    void regle(const LecturesPanneau& lectures);

    const QVariantMap& vue() const { return vue_; }
    QList<QObject*> tuiles() const;
    const QImage& pochette() const { return pochette_; }
    const QColor& teinte() const { return teinte_; }
    bool sombre() const { return sombre_; }
    void regleSombre(bool sombre);

    Q_INVOKABLE void basculeLecture();
    Q_INVOKABLE void suivant() { actions.suivant(); }
    Q_INVOKABLE void ouvreReglagesSon();

Q_SIGNALS:
    void vueChange();
    void tuilesChange();
    void sombreChange();

private:
    void regleTuiles(const LecturesPanneau& lectures);
    void regleEnTete(const EnTete& enTete, QVariantMap& vue);
    QColor couleurTeinte(const EnTete& enTete);

    ModelePanneau& modele_;
    ImagesApps& apps_;
    LecturesPanneau lectures_;
    Pochettes pochettes_;
    QVariantMap vue_;
    std::vector<std::unique_ptr<ModeleTuile>> tuiles_;
    QImage pochette_;
    QColor teinte_;
    bool joue_ = false;
    bool sombre_ = false;
};

} // namespace Auralin
