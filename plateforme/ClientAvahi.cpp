#include "plateforme/ClientAvahi.hpp"

#include "fondation/PartageHorsDeSonFil.hpp"

#include <avahi-client/client.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace AuralinPlateforme {
namespace {

// How long to wait before trying again when even the system bus cannot be reached.
constexpr unsigned secondesAvantNouvelEssai = 5;

class Verrou {
public:
    explicit Verrou(AvahiThreadedPoll* boucle) : boucle_(boucle) { avahi_threaded_poll_lock(boucle_); }
    ~Verrou() { avahi_threaded_poll_unlock(boucle_); }
    Verrou(const Verrou&) = delete;
    Verrou& operator=(const Verrou&) = delete;

private:
    AvahiThreadedPoll* boucle_;
};

} // namespace

// Avahi's callbacks, with their exact signatures, into the client.
struct RelaisClientAvahi {
    static void etat(AvahiClient* client, AvahiClientState etat, void* moi) {
        static_cast<ClientAvahi*>(moi)->surEtat(client, etat);
    }
    static void reconnexion(AvahiTimeout*, void* moi) { static_cast<ClientAvahi*>(moi)->surReconnexion(); }
    static void naissance(AvahiTimeout* minuterie, void* moi) {
        auto& client = *static_cast<ClientAvahi*>(moi);
        client.filAvahi_ = std::this_thread::get_id();
        avahi_threaded_poll_get(client.boucle_)->timeout_free(minuterie);
    }
};

std::shared_ptr<ClientAvahi> ClientAvahi::partage() {
    static std::mutex garde;
    static std::weak_ptr<ClientAvahi> courant;
    std::lock_guard verrou(garde);
    auto client = courant.lock();
    if (!client) {
        client = Auralin::partageHorsDeSonFil(new ClientAvahi(), &ClientAvahi::surSonFil);
        courant = client;
    }
    return client;
}

ClientAvahi::ClientAvahi() : boucle_(avahi_threaded_poll_new()) {
    if (!boucle_) throw std::runtime_error("Avahi : boucle d'événements impossible à créer");
    const AvahiPoll* api = avahi_threaded_poll_get(boucle_);
    reconnexion_ = api->timeout_new(api, nullptr, &RelaisClientAvahi::reconnexion, this);
    // Due at once, it is the thread's first work, before anything the daemon says.
    timeval maintenant{};
    const auto* naissance =
        api->timeout_new(api, avahi_elapse_time(&maintenant, 0, 0), &RelaisClientAvahi::naissance, this);
    connecte();
    if (!reconnexion_ || !naissance || avahi_threaded_poll_start(boucle_) < 0) {
        if (client_) avahi_client_free(client_);
        avahi_threaded_poll_free(boucle_);
        throw std::runtime_error("Avahi : fil d'événements impossible à lancer");
    }
}

ClientAvahi::~ClientAvahi() {
    avahi_threaded_poll_stop(boucle_);
    if (client_) avahi_client_free(client_);
    avahi_threaded_poll_get(boucle_)->timeout_free(reconnexion_);
    avahi_threaded_poll_free(boucle_);
}

void ClientAvahi::inscris(Observateur& observateur) {
    Verrou verrou(boucle_);
    observateurs_.insert(&observateur);
    if (pret_)
        observateur.connecte(client_);
    else
        observateur.deconnecte(raison_);
}

void ClientAvahi::desinscris(Observateur& observateur) {
    // The Avahi thread runs its work under the lock, which Avahi forbids it to take again.
    std::optional<Verrou> verrou;
    if (!surSonFil()) verrou.emplace(boucle_);
    observateurs_.erase(&observateur);
    observateur.quitte();
}

// A client that waits for the daemon when it is not running (AVAHI_CLIENT_NO_FAIL). Its state callback may
// run before avahi_client_new returns.
void ClientAvahi::connecte() {
    int erreur = 0;
    client_ = avahi_client_new(avahi_threaded_poll_get(boucle_), AVAHI_CLIENT_NO_FAIL,
                               &RelaisClientAvahi::etat, this, &erreur);
    if (client_) return;
    perdu(avahi_strerror(erreur));
    timeval echeance{};
    avahi_threaded_poll_get(boucle_)->timeout_update(reconnexion_,
                                                     avahi_elapse_time(&echeance, secondesAvantNouvelEssai * 1000, 0));
}

void ClientAvahi::surEtat(AvahiClient* client, int etat) {
    client_ = client;
    switch (static_cast<AvahiClientState>(etat)) {
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_RUNNING:
    case AVAHI_CLIENT_S_COLLISION: {
        if (pret_) return;
        pret_ = true;
        previens([client](Observateur& observateur) { observateur.connecte(client); });
        return;
    }
    case AVAHI_CLIENT_CONNECTING:
        perdu(avahi_strerror(AVAHI_ERR_NO_DAEMON));
        return;
    case AVAHI_CLIENT_FAILURE: {
        perdu(avahi_strerror(avahi_client_errno(client)));
        // A client cannot be freed inside its own callback: the new one is made from the poll, at once.
        timeval maintenant{};
        avahi_threaded_poll_get(boucle_)->timeout_update(reconnexion_, avahi_elapse_time(&maintenant, 0, 0));
        return;
    }
    }
}

void ClientAvahi::surReconnexion() {
    if (client_) avahi_client_free(client_);
    client_ = nullptr;
    connecte();
}

void ClientAvahi::perdu(const std::string& raison) {
    pret_ = false;
    raison_ = raison;
    previens([&raison](Observateur& observateur) { observateur.deconnecte(raison); });
}

void ClientAvahi::previens(const std::function<void(Observateur&)>& appel) {
    // One observer told may end another (a coroutine that held both ends on this thread): only those still
    // registered are told.
    const std::vector<Observateur*> observateurs(observateurs_.begin(), observateurs_.end());
    for (auto* observateur : observateurs)
        if (observateurs_.contains(observateur)) appel(*observateur);
}

} // namespace AuralinPlateforme
