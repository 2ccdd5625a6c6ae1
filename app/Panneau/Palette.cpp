/*
 * Settles dark mode and reduced motion from two sources, the environment first and the desktop
 * portal for whatever it leaves open. The constructor subscribes to the portal's changes and sends
 * one asynchronous read per open key. Answers and change signals both end in `applique`, which
 * alone writes the portal's values and notifies when one differs. The compositor is asked about
 * once, at construction.
 */
#include "app/Panneau/Palette.hpp"

#include "app/Panneau/Compositeur.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace Auralin {

namespace {

const QString servicePortail = QStringLiteral("org.freedesktop.portal.Desktop");
const QString cheminPortail = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interfaceReglages = QStringLiteral("org.freedesktop.portal.Settings");
const QString espaceApparence = QStringLiteral("org.freedesktop.appearance");
const QString cleSchema = QStringLiteral("color-scheme");
const QString cleMouvement = QStringLiteral("reduced-motion");

// The portal's Read answers a variant holding the value's variant: unwrap every level.
QVariant sansEnveloppe(QVariant valeur) {
    // A loop rather than a single unwrapping, because a read's answer and a signal's argument do
    // not carry the same number of variant layers.
    while (valeur.userType() == qMetaTypeId<QDBusVariant>())
        valeur = qvariant_cast<QDBusVariant>(valeur).variant();
    return valeur;
}

} // namespace

Palette::Palette(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    compositeur_ = compositeurActif();
    const QByteArray apparence = qgetenv("AURALIN_APPARENCE");
    // Only these exact words fix the appearance; an unset variable or any other text leaves it to
    // the portal.
    if (apparence == "sombre" || apparence == "claire") {
        sombre_ = apparence == "sombre";
        sombreImpose_ = true;
    }
    const QByteArray mouvement = qgetenv("AURALIN_MOUVEMENT_REDUIT");
    if (mouvement == "1" || mouvement == "0") {
        mouvementReduit_ = mouvement == "1";
        mouvementImpose_ = true;
    }
    // With both values fixed there is nothing to ask, and without a bus nobody to ask: the fields
    // keep what they hold.
    if ((sombreImpose_ && mouvementImpose_) || !bus_.isConnected())
        return;
    // Subscribed before the reads are sent, so that a change made between the two is not missed.
    bus_.connect(servicePortail, cheminPortail, interfaceReglages, QStringLiteral("SettingChanged"), this,
                 SLOT(reglageChange(QDBusMessage)));
    if (!sombreImpose_)
        lis(cleSchema);
    if (!mouvementImpose_)
        lis(cleMouvement);
}

void Palette::lis(const QString& cle) {
    QDBusMessage lecture =
        QDBusMessage::createMethodCall(servicePortail, cheminPortail, interfaceReglages, QStringLiteral("Read"));
    lecture << espaceApparence << cle;
    // The watcher belongs to the palette, so a pending read goes away with it; once finished it
    // deletes itself through `deleteLater`, since it is still emitting its own signal at that
    // point.
    auto* attente = new QDBusPendingCallWatcher(bus_.asyncCall(lecture), this);
    connect(attente, &QDBusPendingCallWatcher::finished, this, [this, cle](QDBusPendingCallWatcher* fin) {
        fin->deleteLater();
        const QDBusMessage reponse = fin->reply();
        // No portal, or a portal without the key (older ones lack "reduced-motion"): the default stays.
        if (reponse.type() != QDBusMessage::ReplyMessage || reponse.arguments().isEmpty())
            return;
        // One flag per key: a change announced for the colour scheme does not discard the pending
        // answer about motion.
        if ((cle == cleSchema && schemaAnnonce_) || (cle == cleMouvement && mouvementAnnonce_))
            return;
        applique(cle, sansEnveloppe(reponse.arguments().constFirst()));
    });
}

void Palette::reglageChange(const QDBusMessage& signal) {
    // (namespace, key, value); a signal of another shape is not the portal's.
    const QVariantList arguments = signal.arguments();
    // The signature is tested first: "ssv" guarantees the three arguments that `at(0)` to `at(2)`
    // read.
    if (signal.signature() != QLatin1String("ssv") || arguments.at(0).toString() != espaceApparence)
        return;
    const QString cle = arguments.at(1).toString();
    if (cle == cleSchema)
        schemaAnnonce_ = true;
    else if (cle == cleMouvement)
        mouvementAnnonce_ = true;
    applique(cle, sansEnveloppe(arguments.at(2)));
}

// Other keys of the namespace, and keys fixed by the environment, fall through without effect.
// Each field is written before its signal goes out, so that a slot reading the property gets the
// new value.
void Palette::applique(const QString& cle, const QVariant& valeur) {
    // Both keys are 32-bit unsigned numbers; a value of another type is no preference.
    const std::uint32_t nombre = valeur.userType() == QMetaType::UInt ? valeur.toUInt() : 0;
    if (cle == cleSchema && !sombreImpose_) {
        const bool sombre = sombreSelonSchema(nombre);
        if (sombre != sombre_) {
            sombre_ = sombre;
            Q_EMIT sombreChange();
        }
    } else if (cle == cleMouvement && !mouvementImpose_) {
        const bool reduit = nombre == 1;
        if (reduit != mouvementReduit_) {
            mouvementReduit_ = reduit;
            Q_EMIT mouvementReduitChange();
        }
    }
}

} // namespace Auralin
