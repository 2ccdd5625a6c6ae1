#pragma once
// One Auralin per user session: two would capture the same app twice and overwrite each other's settings.
// The first instance owns a well-known name on the session bus (asked without queueing) and answers
// "MontrePanneau" there; a second launch finds the name taken, asks the first to show its panel, and exits.
// Without a session bus, a lock (flock) on a file of $XDG_RUNTIME_DIR decides instead; the second launch then
// cannot reach the first and only exits.

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDBusVirtualObject;

namespace Auralin {

class InstanceUnique {
public:
    static constexpr const char* nomBus = "org.auralin.Auralin";
    static constexpr const char* cheminObjet = "/org/auralin/Auralin";
    static constexpr const char* interfaceBus = "org.auralin.Auralin";

    // On the Qt thread, with the application made. Null when another instance runs (it was asked to show its
    // panel when it could be reached); `montrePanneau` runs on the Qt thread at each later launch. `bus`: the
    // session bus, or a connection that is not connected when there is none.
    static std::unique_ptr<InstanceUnique> prends(std::function<void()> montrePanneau,
                                                  QDBusConnection bus = QDBusConnection::sessionBus());
    ~InstanceUnique();
    InstanceUnique(const InstanceUnique&) = delete;
    InstanceUnique& operator=(const InstanceUnique&) = delete;

    // How this instance holds its place: "bus de session" or "verrou <path>".
    const QString& garde() const noexcept { return garde_; }

private:
    InstanceUnique() = default;

    QString garde_;
    std::optional<QDBusConnection> bus_;
    std::unique_ptr<QDBusVirtualObject> objet_;
    int verrou_ = -1;
};

} // namespace Auralin
