#include "app/EnEcoute/ServicesEnEcoute.hpp"

#include "app/EnEcoute/ExpediteurAppleEvents.hpp"
#include "app/EnEcoute/PresenceLecteurs.hpp"
#include "app/EnEcoute/RecepteurNotifications.hpp"
#include "app/EnEcoute/TelechargeurPochettes.hpp"
#include "fondation/Tache.hpp"

#include <cerrno>
#include <utility>
#include <signal.h>

namespace Auralin {

namespace {

// Stops the notifications when the tracker lets go, even while their first reading is under way. Never
// copied: a copy's end would stop them while the tracker still holds its handle.
struct ArretNotifications {
    explicit ArretNotifications(std::shared_ptr<RecepteurNotifications> r) : recepteur(std::move(r)) {}
    ArretNotifications(const ArretNotifications&) = delete;
    ArretNotifications& operator=(const ArretNotifications&) = delete;
    ~ArretNotifications() { recepteur->arrete(); }
    std::shared_ptr<RecepteurNotifications> recepteur;
};

} // namespace

ServicesEnEcoute ServicesEnEcoute::reels(std::shared_ptr<AuralinPlateforme::BusSession> bus,
                                         asio::any_io_executor executeur, asio::any_io_executor bloquant,
                                         TableIdentites table, FabriqueSurveillanceSortie surveilleSortie,
                                         std::function<void(const std::string&)> journal) {
    // One word in the log per player and field that sends a text past its bound, by reads and notifications.
    auto coupes = std::make_shared<TextesCoupes>(journal);
    auto expediteur =
        std::make_shared<ExpediteurAppleEvents>(bus, executeur, bloquant, table, std::move(journal), coupes);
    ServicesEnEcoute services;
    services.lis = [expediteur](std::vector<LectureAE> lectures, AppEnEcoute app, std::int32_t pid) {
        return expediteur->lis(std::move(lectures), app, pid);
    };
    services.commande = [expediteur](CommandeAE commande, AppEnEcoute app, std::int32_t pid, bool demande) {
        return expediteur->commande(commande, app, pid, demande);
    };
    services.verifieAutorisation = [expediteur](AppEnEcoute app, std::int32_t pid, bool demande) {
        return expediteur->verifieAutorisation(app, pid, demande);
    };
    services.ecouteNotifications = [bus, executeur, table,
                                    coupes](std::function<void(InfoLecteur, Instant)> transmet) {
        auto recepteur =
            std::make_shared<RecepteurNotifications>(bus, executeur, table, std::move(transmet), coupes);
        lance(executeur, [recepteur]() -> asio::awaitable<void> { co_await recepteur->demarre(); });
        return std::shared_ptr<void>(std::make_shared<ArretNotifications>(recepteur));
    };
    services.suisLecteurs = [bus, executeur, table](PresenceLecteurs::Changement change,
                                                    std::function<void()> pret) {
        return std::shared_ptr<void>(
            std::make_shared<PresenceLecteurs>(bus, executeur, table, std::move(change), std::move(pret)));
    };
    services.processusExiste = [](std::int32_t pid) {
        // Another user's process exists too, though it may not be signalled.
        return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
    };
    services.recupere = [session = AuralinPlateforme::SessionHttps::ouvre(
                             TelechargeurPochettes::reglagesSession())](std::string url) {
        return TelechargeurPochettes::recupere(std::move(url), session);
    };
    services.surveilleSortie = std::move(surveilleSortie);
    return services;
}

} // namespace Auralin
