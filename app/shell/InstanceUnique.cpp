/*
 * Claims the one place a session has for the program and returns either the instance that holds it
 * or what became of the attempt. With a connected bus the name decides, and the launch that loses
 * calls the winner's object before returning; otherwise a lock file decides. The returned object
 * is the claim itself: its destructor gives back the name or the lock, so the caller must keep it
 * for as long as the program should count as running.
 */
#include "app/shell/InstanceUnique.hpp"

#include "app/Etat/Texte.hpp"
#include "plateforme/DossierXdg.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace Auralin {

namespace {

// The object of the first instance on the bus: one method, "MontrePanneau", no argument, empty answer.
class ObjetInstance : public QDBusVirtualObject {
public:
    explicit ObjetInstance(std::function<void()> montrePanneau) : montrePanneau_(std::move(montrePanneau)) {}

    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"%1\"><method name=\"MontrePanneau\"/></interface>")
            .arg(QLatin1String(InstanceUnique::interfaceBus));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connexion) override {
        // Any other call is left unhandled, and Qt then answers the caller with a D-Bus error.
        if (message.interface() != QLatin1String(InstanceUnique::interfaceBus) ||
            message.member() != QLatin1String("MontrePanneau"))
            return false;
        // Answered before the panel is shown: the second launch blocks on this reply for 5 s at
        // most, and a slow panel must not use up that time.
        connexion.send(message.createReply());
        if (montrePanneau_) montrePanneau_();
        return true;
    }

private:
    std::function<void()> montrePanneau_;
};

std::string cheminVerrou() {
    const char* execution = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute path counts: /run/user/1000 gives /run/user/1000/auralin.lock, while an
    // unset, empty or relative value falls through to the cache folder.
    if (execution != nullptr && *execution == '/') return std::string(execution) + "/auralin.lock";
    // No runtime folder: one of the user's own, private.
    return (AuralinPlateforme::dossierXdg("XDG_CACHE_HOME", ".cache") / "auralin" / "auralin.lock").string();
}

} // namespace

std::variant<std::unique_ptr<InstanceUnique>, InstanceUnique::Autre>
InstanceUnique::prends(std::function<void()> montrePanneau, QDBusConnection bus) {
    std::unique_ptr<InstanceUnique> instance(new InstanceUnique);
    if (bus.isConnected()) {
        const auto reponse = bus.interface()->registerService(QLatin1String(nomBus),
                                                              QDBusConnectionInterface::DontQueueService,
                                                              QDBusConnectionInterface::DontAllowReplacement);
        // `bus_` is still unset here, so destroying `instance` on return leaves alone the name the
        // other one owns.
        if (!reponse.isValid() || reponse.value() != QDBusConnectionInterface::ServiceRegistered) {
            const auto appel = QDBusMessage::createMethodCall(QLatin1String(nomBus), QLatin1String(cheminObjet),
                                                              QLatin1String(interfaceBus),
                                                              QStringLiteral("MontrePanneau"));
            const QDBusMessage reponseAutre = bus.call(appel, QDBus::Block, 5000);
            return reponseAutre.type() == QDBusMessage::ReplyMessage ? Autre::panneauMontre : Autre::sansReponse;
        }
        instance->objet_ = std::make_unique<ObjetInstance>(std::move(montrePanneau));
        bus.registerVirtualObject(QLatin1String(cheminObjet), instance->objet_.get());
        instance->garde_ = QStringLiteral("bus de session");
        instance->bus_ = bus;
        return instance;
    }
    const std::string chemin = cheminVerrou();
    // Close-on-exec keeps a program launched from here from inheriting the descriptor, which would
    // hold the lock after this one has ended.
    instance->verrou_ = ::open(chemin.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (instance->verrou_ >= 0 && ::flock(instance->verrou_, LOCK_EX | LOCK_NB) != 0) return Autre::verrou;
    // A lock that cannot be made at all does not keep the program from running.
    instance->garde_ = QStringLiteral("verrou ") + QString::fromStdString(chemin);
    return instance;
}

std::string InstanceUnique::message(Autre autre) {
    switch (autre) {
    case Autre::panneauMontre: return Texte::t("Auralin is already running: its panel is now open.");
    case Autre::sansReponse:
        return Texte::t("Auralin is already running, but it didn’t answer the request to show its panel.");
    case Autre::verrou:
        return Texte::t("Auralin is already running, but it couldn’t be asked to show its panel (no session bus).");
    }
    return {};
}

InstanceUnique::~InstanceUnique() {
    if (bus_) {
        // The object leaves the bus before `objet_` is freed, since members are destroyed after
        // this body.
        bus_->unregisterObject(QLatin1String(cheminObjet));
        bus_->unregisterService(QLatin1String(nomBus));
    }
    // Closing the descriptor drops the flock; the file itself stays and the next launch opens it
    // again.
    if (verrou_ >= 0) ::close(verrou_);
}

} // namespace Auralin
