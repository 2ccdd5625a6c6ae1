#include "app/EnEcoute/RecepteurNotifications.hpp"

#include "app/EnEcoute/ProprietesMpris.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Auralin {

namespace {

using AuralinPlateforme::BusSession;
namespace DaemonDBus = AuralinPlateforme::DaemonDBus;
using AuralinPlateforme::DictionnaireDBus;

// A player that takes longer to give its properties is read again at its next signal.
constexpr Duree delaiLecture = std::chrono::seconds(2);

// A player's changes reach the tracker at once, then at most once per interval, merged (the newest state
// wins): a player that floods its changes cannot make the tracker, the panel and the log follow each one. A
// merged change carries the receipt instant of its first notification.
constexpr Duree intervalleEnvois = std::chrono::milliseconds(200);

} // namespace

struct RecepteurNotifications::Etat : std::enable_shared_from_this<Etat> {
    // One player: one bus name of an app.
    struct Lecteur {
        AppEnEcoute app;
        std::string nom;
        // The unique name that owns `nom`, when known.
        std::optional<std::string> proprietaire;
        // Bumped by every change of owner: an answer asked before it is stale.
        std::uint64_t generation = 0;
        // The last whole property set, once read.
        std::optional<DictionnaireDBus> proprietes;
        std::vector<BusSession::Abonnement> abonnements;
        std::optional<Instant> dernierEnvoi;
        // A change waits for the end of the interval: the receipt instant of its first notification.
        std::optional<Instant> retenuDepuis;
    };

    std::shared_ptr<BusSession> bus;
    asio::any_io_executor executeur;
    TableIdentites table;
    std::function<void(InfoLecteur, Instant)> transmet;
    std::shared_ptr<TextesCoupes> coupes;
    bool actif = false;
    std::map<std::string, Lecteur> lecteurs;

    void ecoute(AppEnEcoute app, const std::string& nom) {
        auto& lecteur = lecteurs[nom];
        lecteur.app = app;
        lecteur.nom = nom;
        std::weak_ptr<Etat> faible = shared_from_this();
        lecteur.abonnements.push_back(bus->abonne(
            {DaemonDBus::nom, DaemonDBus::chemin, DaemonDBus::nom, "NameOwnerChanged", nom, "sss"}, executeur,
            [faible, nom](BusSession::Signal signal) {
                // Only the bus daemon tells who owns a name: another program's look-alike signal is dropped.
                if (signal.emetteur != DaemonDBus::nom) return;
                if (auto etat = faible.lock()) etat->changeProprietaire(nom, *signal.valeurs[2].texte());
            }));
        lecteur.abonnements.push_back(bus->abonne(
            {nom, Mpris::chemin, "org.freedesktop.DBus.Properties", "PropertiesChanged", Mpris::interfaceLecteur,
             "sa{sv}as"},
            executeur, [faible, nom](BusSession::Signal signal) {
                if (auto etat = faible.lock()) etat->recoit(nom, std::move(signal));
            }));
    }

    // The name's owner, then its whole property set.
    static asio::awaitable<void> connaitProprietaire(std::weak_ptr<Etat> faible, std::string nom) {
        auto etat = faible.lock();
        if (!etat) co_return;
        auto bus = etat->bus;
        const auto generation = etat->lecteurs[nom].generation;
        etat.reset();
        BusSession::Appel appel{DaemonDBus::nom, DaemonDBus::chemin, DaemonDBus::nom, "GetNameOwner", {nom}, "s"};
        auto reponse = co_await bus->appelle(std::move(appel), delaiLecture);
        etat = faible.lock();
        if (!etat || !etat->actif || reponse.erreur) co_return;
        auto& lecteur = etat->lecteurs[nom];
        if (lecteur.generation != generation) co_return;
        auto proprietaire = *reponse.valeurs.front().texte();
        lecteur.proprietaire = proprietaire;
        etat.reset();
        co_await lisProprietes(std::move(faible), std::move(nom), std::move(proprietaire), generation,
                               std::nullopt);
    }

    // Reads the whole property set from the owner; with `envoiRecuA`, then hands it on as received then (the
    // signal that asked for the read).
    static asio::awaitable<void> lisProprietes(std::weak_ptr<Etat> faible, std::string nom,
                                               std::string proprietaire, std::uint64_t generation,
                                               std::optional<Instant> envoiRecuA) {
        auto bus = [&] {
            auto etat = faible.lock();
            return etat ? etat->bus : nullptr;
        }();
        if (!bus) co_return;
        // Asked of the owner itself, so that the answer is the owner's.
        BusSession::Appel appel{proprietaire, Mpris::chemin, "org.freedesktop.DBus.Properties", "GetAll",
                                {Mpris::interfaceLecteur}, "a{sv}"};
        auto reponse = co_await bus->appelle(std::move(appel), delaiLecture);
        auto etat = faible.lock();
        if (!etat || !etat->actif || reponse.erreur) co_return;
        auto& lecteur = etat->lecteurs[nom];
        if (lecteur.generation != generation) co_return;
        lecteur.proprietes = *reponse.valeurs.front().dictionnaire();
        if (envoiRecuA) etat->envoie(lecteur, *envoiRecuA);
    }

    void changeProprietaire(const std::string& nom, const std::string& nouveau) {
        if (!actif) return;
        auto& lecteur = lecteurs[nom];
        ++lecteur.generation;
        lecteur.proprietes.reset();
        lecteur.retenuDepuis.reset();
        lecteur.proprietaire = nouveau.empty() ? std::nullopt : std::optional<std::string>(nouveau);
        if (lecteur.proprietaire) relis(lecteur, std::nullopt);
    }

    void recoit(const std::string& nom, BusSession::Signal signal) {
        if (!actif) return;
        auto& lecteur = lecteurs[nom];
        if (!lecteur.proprietaire || signal.emetteur != *lecteur.proprietaire) return;
        const auto* changees = signal.valeurs[1].dictionnaire();
        const auto& invalidees = std::get<std::vector<std::string>>(signal.valeurs[2].contenu);
        if (!lecteur.proprietes || !invalidees.empty()) {
            // Nothing to merge into yet, or values to fetch: the whole set is read again, then sent.
            relis(lecteur, signal.recu);
            return;
        }
        for (const auto& [cle, valeur] : *changees)
            (*lecteur.proprietes)[cle] = valeur;
        // Merged into the change that waits, which keeps its instant.
        if (lecteur.retenuDepuis) return;
        const auto maintenant = HorlogeContinue::now();
        if (!lecteur.dernierEnvoi || maintenant - *lecteur.dernierEnvoi >= intervalleEnvois) {
            envoie(lecteur, signal.recu);
            return;
        }
        lecteur.retenuDepuis = signal.recu;
        lance(executeur, envoieAuTerme(weak_from_this(), nom, *lecteur.dernierEnvoi + intervalleEnvois));
    }

    static asio::awaitable<void> envoieAuTerme(std::weak_ptr<Etat> faible, std::string nom, Instant terme) {
        co_await dorsJusqua(terme);
        const auto etat = faible.lock();
        if (!etat || !etat->actif) co_return;
        const auto trouve = etat->lecteurs.find(nom);
        if (trouve == etat->lecteurs.end() || !trouve->second.retenuDepuis || !trouve->second.proprietes)
            co_return;
        etat->envoie(trouve->second, *trouve->second.retenuDepuis);
    }

    // Hands the whole set on, as received at `recu`: every change so far goes with it, a change that waited
    // too, whose first notification then gives the instant.
    void envoie(Lecteur& lecteur, Instant recu) {
        if (lecteur.retenuDepuis) recu = std::min(recu, *lecteur.retenuDepuis);
        lecteur.retenuDepuis.reset();
        lecteur.dernierEnvoi = HorlogeContinue::now();
        const ProprietesMpris proprietes(*lecteur.proprietes);
        if (coupes) coupes->note(lecteur.nom, proprietes);
        const auto infos = proprietes.commeNotification();
        transmet(InfoLecteur(lecteur.app, &infos), recu);
    }

    void relis(Lecteur& lecteur, std::optional<Instant> envoiRecuA) {
        lance(executeur, lisProprietes(weak_from_this(), lecteur.nom, *lecteur.proprietaire,
                                       lecteur.generation, envoiRecuA));
    }
};

RecepteurNotifications::RecepteurNotifications(std::shared_ptr<BusSession> bus,
                                               asio::any_io_executor executeur, TableIdentites table,
                                               std::function<void(InfoLecteur, Instant)> transmet,
                                               std::shared_ptr<TextesCoupes> coupes)
    : etat_(std::make_shared<Etat>()) {
    etat_->bus = std::move(bus);
    etat_->executeur = std::move(executeur);
    etat_->table = std::move(table);
    etat_->transmet = std::move(transmet);
    etat_->coupes = std::move(coupes);
}

RecepteurNotifications::~RecepteurNotifications() { arrete(); }

asio::awaitable<void> RecepteurNotifications::demarre() {
    if (etat_->actif) co_return;
    etat_->actif = true;
    std::vector<std::string> noms;
    for (const auto app : toutesLesAppsEnEcoute)
        for (const auto& suffixe : etat_->table.de(app).suffixesMpris) {
            noms.push_back("org.mpris.MediaPlayer2." + suffixe);
            etat_->ecoute(app, noms.back());
        }
    // The subscriptions go to the bus before these calls: no change of owner falls between.
    for (const auto& nom : noms)
        co_await Etat::connaitProprietaire(etat_, nom);
}

void RecepteurNotifications::arrete() {
    etat_->actif = false;
    etat_->lecteurs.clear();
}

} // namespace Auralin
