#pragma once
// What the desktop says about the panel's appearance: dark or light, Reduce Motion, and whether a compositor
// blends windows (a see-through window shows black without one). Dark and Reduce Motion come from the
// desktop's settings portal (org.freedesktop.appearance "color-scheme" and "reduced-motion") and follow its
// changes while the program runs; Qt 6.4 has no colour-scheme interface of its own. The environment can fix
// both for tests and screenshots: AURALIN_APPARENCE=sombre|claire, AURALIN_MOUVEMENT_REDUIT=1|0.
//
// The views read `sombre` through a property of their own bound to this object, so that a subtree can be
// drawn in the other appearance by setting that property.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <cstdint>

namespace Auralin {

class Palette : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool sombre READ sombre NOTIFY sombreChange)
    Q_PROPERTY(bool mouvementReduit READ mouvementReduit NOTIFY mouvementReduitChange)
    Q_PROPERTY(bool compositeur READ compositeur CONSTANT)

public:
    // Reads the environment's overrides, then asks the portal on `bus` for what they leave open (without
    // waiting: the appearance is light and motion full until the portal answers, and stays so without one).
    explicit Palette(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    bool sombre() const { return sombre_; }
    bool mouvementReduit() const { return mouvementReduit_; }
    bool compositeur() const { return compositeur_; }

    // The portal's "color-scheme": 1 prefers dark; 2 (light), 0 (no preference) and unknown values are light.
    static bool sombreSelonSchema(std::uint32_t schema) { return schema == 1; }

Q_SIGNALS:
    void sombreChange();
    void mouvementReduitChange();

private Q_SLOTS:
    void reglageChange(const QDBusMessage& signal);

private:
    void lis(const QString& cle);
    void applique(const QString& cle, const QVariant& valeur);

    QDBusConnection bus_;
    bool sombre_ = false;
    bool mouvementReduit_ = false;
    bool compositeur_ = false;
    bool sombreImpose_ = false;
    bool mouvementImpose_ = false;
    // A change announced by the portal wins over the answer to an earlier read that arrives after it.
    bool schemaAnnonce_ = false;
    bool mouvementAnnonce_ = false;
};

} // namespace Auralin
