#include "app/EnEcoute/PresenceLecteurs.hpp"

#include "fondation/Tache.hpp"

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace Auralin {

namespace {

using AuralinPlateforme::BusSession;
namespace DaemonDBus = AuralinPlateforme::DaemonDBus;

// The bus daemon answers at once; beyond this it is gone, and the next change of owner tells again.
constexpr Duree delaiBus = std::chrono::seconds(2);

} // namespace

struct PresenceLecteurs::Etat : std::enable_shared_from_this<Etat> {
    struct Nom {
        AppEnEcoute app;
        std::string nom;
        std::optional<std::int32_t> pid;
        // Bumped by each change of owner: an answer asked before it is stale.
        std::uint64_t generation = 0;
    };

    std::shared_ptr<BusSession> bus;
    asio::any_io_executor executeur;
    Changement change;
    std::function<void()> pret;
    bool actif = true;
    // In the table's order, app after app.
    std::vector<Nom> noms;
    std::map<AppEnEcoute, std::optional<std::int32_t>> annonces;
    std::vector<BusSession::Abonnement> abonnements;
    Tache<void> lecture;

    // The pid of `proprietaire` (a unique name), or none when it cannot be had.
    static asio::awaitable<std::optional<std::int32_t>> pidDe(std::shared_ptr<BusSession> bus,
                                                              std::string proprietaire) {
        BusSession::Appel appel{DaemonDBus::nom, DaemonDBus::chemin, DaemonDBus::nom, "GetConnectionUnixProcessID", {proprietaire}, "u"};
        auto envoi = bus->appelle(std::move(appel), delaiBus);
        const auto reponse = co_await std::move(envoi);
        if (reponse.erreur) co_return std::nullopt;
        const auto* pid = std::get_if<std::uint64_t>(&reponse.valeurs.front().contenu);
        if (!pid || *pid == 0 || *pid > 0x7fffffff) co_return std::nullopt;
        co_return static_cast<std::int32_t>(*pid);
    }

    // Tells the app's running instance when it changed.
    void annonce(AppEnEcoute app) {
        std::optional<std::int32_t> pid;
        for (const auto& nom : noms)
            if (nom.app == app && nom.pid) {
                pid = nom.pid;
                break;
            }
        auto [entree, nouvelle] = annonces.try_emplace(app, pid);
        if (!nouvelle && entree->second == pid) return;
        if (nouvelle && !pid) return;
        entree->second = pid;
        change(app, pid);
    }

    static asio::awaitable<void> litTout(std::weak_ptr<Etat> faible) {
        auto etat = faible.lock();
        if (!etat) co_return;
        const auto bus = etat->bus;
        const auto nombre = etat->noms.size();
        etat.reset();
        for (std::size_t i = 0; i < nombre; ++i) {
            // A cancelled call answers at once: the loop must look, or it would run through every name.
            if (co_await estAnnulee()) co_return;
            etat = faible.lock();
            if (!etat) co_return;
            const auto nom = etat->noms[i].nom;
            const auto generation = etat->noms[i].generation;
            etat.reset();
            BusSession::Appel appel{DaemonDBus::nom, DaemonDBus::chemin, DaemonDBus::nom, "GetNameOwner", {nom}, "s"};
            auto envoi = bus->appelle(std::move(appel), delaiBus);
            const auto reponse = co_await std::move(envoi);
            std::optional<std::int32_t> pid;
            if (!reponse.erreur) {
                auto demande = pidDe(bus, *reponse.valeurs.front().texte());
                pid = co_await std::move(demande);
            }
            etat = faible.lock();
            if (!etat || !etat->actif) co_return;
            auto& entree = etat->noms[i];
            // A change of owner meanwhile has told newer news.
            if (entree.generation == generation) {
                entree.pid = pid;
                etat->annonce(entree.app);
            }
        }
        etat = faible.lock();
        if (etat && etat->actif && etat->pret) etat->pret();
    }

    static asio::awaitable<void> nouveauProprietaire(std::weak_ptr<Etat> faible, std::size_t indice,
                                                     std::string proprietaire, std::uint64_t generation) {
        auto bus = [&] {
            auto etat = faible.lock();
            return etat ? etat->bus : nullptr;
        }();
        if (!bus) co_return;
        auto demande = pidDe(bus, std::move(proprietaire));
        const auto pid = co_await std::move(demande);
        auto etat = faible.lock();
        if (!etat || !etat->actif || etat->noms[indice].generation != generation) co_return;
        etat->noms[indice].pid = pid;
        etat->annonce(etat->noms[indice].app);
    }

    void proprietaireChange(std::size_t indice, const std::string& proprietaire) {
        if (!actif) return;
        auto& entree = noms[indice];
        const auto generation = ++entree.generation;
        if (proprietaire.empty()) {
            entree.pid.reset();
            annonce(entree.app);
            return;
        }
        lance(executeur, nouveauProprietaire(weak_from_this(), indice, proprietaire, generation));
    }
};

PresenceLecteurs::PresenceLecteurs(std::shared_ptr<BusSession> bus, asio::any_io_executor executeur,
                                   const TableIdentites& table, Changement change, std::function<void()> pret)
    : etat_(std::make_shared<Etat>()) {
    etat_->bus = std::move(bus);
    etat_->executeur = std::move(executeur);
    etat_->change = std::move(change);
    etat_->pret = std::move(pret);
    for (const auto app : toutesLesAppsEnEcoute)
        for (const auto& suffixe : table.de(app).suffixesMpris)
            etat_->noms.push_back({app, "org.mpris.MediaPlayer2." + suffixe, std::nullopt, 0});
    std::weak_ptr<Etat> faible = etat_;
    for (std::size_t i = 0; i < etat_->noms.size(); ++i)
        etat_->abonnements.push_back(etat_->bus->abonne(
            {DaemonDBus::nom, DaemonDBus::chemin, DaemonDBus::nom, "NameOwnerChanged", etat_->noms[i].nom, "sss"}, etat_->executeur,
            [faible, i](BusSession::Signal signal) {
                // Only the bus daemon tells who owns a name: another program's look-alike signal is dropped.
                if (signal.emetteur != DaemonDBus::nom) return;
                if (auto etat = faible.lock()) etat->proprietaireChange(i, *signal.valeurs[2].texte());
            }));
    // The subscriptions go to the bus before the reads: no change of owner falls between.
    etat_->lecture = lance(etat_->executeur, Etat::litTout(etat_));
}

PresenceLecteurs::~PresenceLecteurs() {
    etat_->actif = false;
    etat_->abonnements.clear();
    etat_->lecture.annule();
}

} // namespace Auralin
