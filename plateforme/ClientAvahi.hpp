#pragma once
// The process's one connection to the Avahi daemon, shared by every browser and resolution: an Avahi
// client on its own threaded poll (one thread, "the Avahi thread"). When the daemon goes away the client
// tells its observers and connects again as soon as the daemon is back; when the system bus cannot be
// reached it tries again every few seconds.
//
// Observers are called on the Avahi thread with its lock held. They may create and free Avahi objects
// there, and must hand everything else on (to a stream, a one-shot hand-over) without waiting.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct AvahiClient;
struct AvahiThreadedPoll;
struct AvahiTimeout;

namespace AuralinPlateforme {

class ClientAvahi {
public:
    class Observateur {
    public:
        // The daemon can be used through `client`, until the next `deconnecte`.
        virtual void connecte(AvahiClient* client) = 0;
        // Every object made on the previous client must be freed now. `raison` is Avahi's own text.
        virtual void deconnecte(const std::string& raison) = 0;
        // Unregistered: every object made on the client must be freed now.
        virtual void quitte() = 0;

    protected:
        ~Observateur() = default;
    };

    // The shared client, made when nobody holds it any more. The last reference may go on the Avahi thread
    // (`partageHorsDeSonFil`).
    static std::shared_ptr<ClientAvahi> partage();

    ~ClientAvahi();
    ClientAvahi(const ClientAvahi&) = delete;
    ClientAvahi& operator=(const ClientAvahi&) = delete;

    // Registers an observer and tells it the current state at once (under the same lock, so that nothing
    // comes between). From any thread but the Avahi thread.
    void inscris(Observateur& observateur);
    // Calls `quitte`; after it returns, the observer is never called again. From any thread, the Avahi thread
    // included: an observer held by a coroutine goes wherever that coroutine ends.
    void desinscris(Observateur& observateur);

private:
    ClientAvahi();

    friend struct RelaisClientAvahi;
    bool surSonFil() const noexcept { return std::this_thread::get_id() == filAvahi_.load(); }
    void surEtat(AvahiClient* client, int etat);
    void surReconnexion();
    void connecte();
    void perdu(const std::string& raison);
    void previens(const std::function<void(Observateur&)>& appel);

    AvahiThreadedPoll* boucle_ = nullptr;
    AvahiTimeout* reconnexion_ = nullptr;
    AvahiClient* client_ = nullptr;
    // Whether the client is connected to the daemon, and Avahi's text of why not.
    bool pret_ = false;
    std::string raison_;
    std::set<Observateur*> observateurs_;
    // The Avahi thread, as it names itself with its first work.
    std::atomic<std::thread::id> filAvahi_;
};

} // namespace AuralinPlateforme
