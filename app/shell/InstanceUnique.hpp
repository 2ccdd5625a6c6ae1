#pragma once
// One Auralin per user session: two would capture the same app twice and overwrite each other's settings.
// The first instance owns a well-known name on the session bus (asked without queueing) and answers
// "MontrePanneau" there; a second launch finds the name taken, asks the first to show its panel, says so in
// its terminal and exits. Without a session bus, a lock (flock) on a file of $XDG_RUNTIME_DIR decides
// instead; the second launch then cannot reach the first, and says that too.

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class QDBusVirtualObject;

namespace Auralin {

class InstanceUnique {
public:
    static constexpr const char* nomBus = "org.auralin.Auralin";
    static constexpr const char* cheminObjet = "/org/auralin/Auralin";
    static constexpr const char* interfaceBus = "org.auralin.Auralin";

    // What a launch found when another instance already runs.
    enum class Autre {
        panneauMontre, // it was reached on the bus and shows its panel
        sansReponse,   // it holds the name on the bus but did not answer
        verrou,        // without a session bus it holds the lock, and cannot be reached
    };

    // On the Qt thread, with the application made. This instance, or what became of the one already running;
    // `montrePanneau` runs on the Qt thread at each later launch. `bus`: the session bus, or a connection that
    // is not connected when there is none.
    static std::variant<std::unique_ptr<InstanceUnique>, Autre>
    prends(std::function<void()> montrePanneau, QDBusConnection bus = QDBusConnection::sessionBus());

    // The line a second launch writes in its terminal, in the user's language.
    static std::string message(Autre autre);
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
