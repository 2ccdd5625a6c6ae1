#pragma once
// A settings portal of the test's own on a session bus, as strict as xdg-desktop-portal's Settings interface
// on what the palette uses: Read answers a variant holding the value's variant; an unknown key is an
// org.freedesktop.portal.Error.NotFound error; changes come as SettingChanged signals. Register it at
// /org/freedesktop/portal/desktop on a connection that owns org.freedesktop.portal.Desktop.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <map>

namespace AuralinTests {

class PortailReglages : public QDBusVirtualObject {
public:
    std::map<QString, QVariant> valeurs; // "namespace key" → value

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connexion) override {
        if (message.interface() != "org.freedesktop.portal.Settings" || message.member() != "Read")
            return false;
        const auto arguments = message.arguments();
        const auto valeur = arguments.size() == 2
                                ? valeurs.find(arguments[0].toString() + u' ' + arguments[1].toString())
                                : valeurs.end();
        if (valeur == valeurs.end()) {
            connexion.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound",
                                                    "Requested setting not found"));
            return true;
        }
        const QVariant valeurSeule = QVariant::fromValue(QDBusVariant(valeur->second));
        connexion.send(message.createReply(QVariant::fromValue(QDBusVariant(valeurSeule))));
        return true;
    }

    void change(const QDBusConnection& connexion, const QString& espace, const QString& cle, QVariant valeur) {
        valeurs[espace + u' ' + cle] = valeur;
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                         "org.freedesktop.portal.Settings", "SettingChanged");
        signal << espace << cle << QVariant::fromValue(QDBusVariant(valeur));
        connexion.send(signal);
    }
};

} // namespace AuralinTests
