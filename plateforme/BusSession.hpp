#pragma once
// One connection to the D-Bus session bus, over sdbus-c++, with its traffic on a thread of its own ("the bus
// thread"): an Asio context there waits on the connection's descriptor and lets sd-bus process what comes.
// Callers never block: a call is awaited, and its reply, error or time-out comes back on the caller's own
// executor; a subscriber's signals are posted to the executor it gave, in the order the bus delivered them.
// Signals that wait for their subscriber are merged per sender, the newest state winning (`SignauxEnAttente`):
// a flooding peer reaches the subscriber as one signal per delivery.
//
// The bus thread serves what comes in slices, so that the calls to send never wait behind a peer's flood; a
// message that brings more than a sane size (`BudgetDBus`) is refused whole; closing the session leaves at
// once, whatever a peer still has queued.
//
// The connection is made at the first use and again at the next use after it was lost (the subscriptions are
// then renewed). Values are copied out of sd-bus on the bus thread (`ValeurDBus`), as sd-bus messages must
// not cross threads.

#include "fondation/HorlogeContinue.hpp"
#include "plateforme/ValeurDBus.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace AuralinPlateforme {

// Error names that the layer gives itself, beside those that come from the bus.
namespace ErreursDBus {
inline constexpr const char* delaiDepasse = "org.freedesktop.DBus.Error.Timeout";
inline constexpr const char* deconnecte = "org.freedesktop.DBus.Error.Disconnected";
inline constexpr const char* signatureInattendue = "org.freedesktop.DBus.Error.InvalidSignature";
// A reply that brings more than a message may (`BudgetDBus`).
inline constexpr const char* tropVolumineux = "org.freedesktop.DBus.Error.LimitsExceeded";
} // namespace ErreursDBus

// The bus daemon itself: its name is also its interface's, and the sender of its signals.
namespace DaemonDBus {
inline constexpr const char* nom = "org.freedesktop.DBus";
inline constexpr const char* chemin = "/org/freedesktop/DBus";
} // namespace DaemonDBus

class BusSession {
public:
    struct Appel {
        std::string destination;
        std::string chemin;
        std::string interface;
        std::string membre;
        // Every argument of the calls we make is a text.
        std::vector<std::string> arguments;
        // The reply's signature, one complete type after the other among "s", "o", "b", "u", "v", "as" and
        // "a{sv}" ("" for none). Another reply is the error `signatureInattendue`.
        std::string signatureReponse;
    };

    struct Reponse {
        // The D-Bus error name, or none for a reply.
        std::optional<std::string> erreur;
        std::string message;
        std::vector<ValeurDBus> valeurs;
    };

    struct Regle {
        // The sender as the match rule names it (a well-known name is resolved by the daemon, not by us).
        std::string emetteur;
        std::string chemin;
        std::string interface;
        std::string membre;
        // The first argument, when it must be this text.
        std::optional<std::string> arg0;
        // As `Appel::signatureReponse`; a signal of another signature is dropped.
        std::string signature;
    };

    struct Signal {
        // The unique name (":1.42") of the connection that sent it.
        std::string emetteur;
        std::string chemin;
        std::vector<ValeurDBus> valeurs;
        // When the bus thread read it; a signal merged from several that waited keeps the first one's.
        Auralin::Instant recu{};
    };

    // Stops the delivery of a subscription's signals when it goes (on the subscriber's executor: no signal
    // runs after it).
    class Abonnement {
    public:
        Abonnement() = default;
        Abonnement(Abonnement&&) noexcept = default;
        Abonnement& operator=(Abonnement&& autre) noexcept;
        ~Abonnement();

    private:
        friend class BusSession;
        struct Etat;
        void quitte() noexcept;
        std::shared_ptr<Etat> etat_;
    };

    // The bus at `adresse`, or the session's (DBUS_SESSION_BUS_ADDRESS) when none. Connects at first use.
    // The last reference may go on the bus thread (`partageHorsDeSonFil`).
    static std::shared_ptr<BusSession> ouvre(std::optional<std::string> adresse = std::nullopt);
    ~BusSession();
    BusSession(const BusSession&) = delete;
    BusSession& operator=(const BusSession&) = delete;

    // Sends the call and waits at most `delai` on the continuous clock; then the call is forgotten and the
    // answer is the error `delaiDepasse`, as it is when the caller is cancelled.
    asio::awaitable<Reponse> appelle(Appel appel, Auralin::Duree delai);

    // From any thread, while `executeur`'s context stands. `rappel` runs on `executeur` until the
    // subscription goes or that context is torn down, with the signals merged as above.
    Abonnement abonne(Regle regle, asio::any_io_executor executeur, std::function<void(Signal)> rappel);

private:
    struct Coeur;
    explicit BusSession(std::optional<std::string> adresse);
    void arreteFil();
    bool surSonFil() const noexcept { return std::this_thread::get_id() == idFil_; }

    std::shared_ptr<Coeur> coeur_;
    std::thread fil_;
    // Apart from `fil_`, which the exit may be joining when the last reference goes.
    std::thread::id idFil_;
};

} // namespace AuralinPlateforme
