#pragma once
// The players as the now-playing tracker sees them, scripted by the test: which run, what a read answers,
// their notifications, and the commands they receive. Everything runs on the test's executor.

#include "app/EnEcoute/CodeQuatreCaracteres.hpp"
#include "app/EnEcoute/ServicesEnEcoute.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AuralinTests {

class LecteursFactices {
public:
    using AppEnEcoute = Auralin::AppEnEcoute;
    using ErreurEnEcoute = Auralin::ErreurEnEcoute;

    // A read of a running player answers this state: "Playing", "Paused", "Stopped", or "" (says nothing).
    std::map<AppEnEcoute, std::string> etatsLus;
    // The commands received, in order, and the error the next ones answer (none: done).
    std::vector<std::pair<Auralin::CommandeAE, AppEnEcoute>> commandes;
    std::optional<ErreurEnEcoute> refusCommandes;

    Auralin::ServicesEnEcoute services() {
        Auralin::ServicesEnEcoute services;
        services.suisLecteurs = [this](auto change, auto pret) {
            change_ = std::move(change);
            for (const auto& [app, pid] : ouverts_)
                change_(app, pid);
            pret();
            return std::make_shared<int>(0);
        };
        services.ecouteNotifications =
            [this](std::function<void(Auralin::InfoLecteur, Auralin::Instant)> transmet) {
                transmet_ = std::move(transmet);
                return std::make_shared<int>(0);
            };
        services.lis = [this](std::vector<Auralin::LectureAE>, AppEnEcoute app,
                              std::int32_t) -> asio::awaitable<Auralin::ServicesEnEcoute::ResultatLecture> {
            const auto etat = etatsLus[app];
            const auto code = etat == "Playing"  ? Auralin::ValeurAE::enumeration(Auralin::codeQuatre("kPSP"))
                              : etat == "Paused" ? Auralin::ValeurAE::enumeration(Auralin::codeQuatre("kPSp"))
                              : etat == "Stopped"
                                  ? Auralin::ValeurAE::enumeration(Auralin::codeQuatre("kPSS"))
                                  : Auralin::ValeurAE::rien();
            co_return std::vector<Auralin::ValeurAE>{code,
                                                     Auralin::ValeurAE::rien(),
                                                     Auralin::ValeurAE::rien(),
                                                     Auralin::ValeurAE::rien(),
                                                     Auralin::ValeurAE::rien(),
                                                     Auralin::ValeurAE::rien()};
        };
        services.commande = [this](Auralin::CommandeAE commande, AppEnEcoute app, std::int32_t,
                                   bool) -> asio::awaitable<std::optional<ErreurEnEcoute>> {
            commandes.emplace_back(commande, app);
            co_return refusCommandes;
        };
        services.verifieAutorisation = [](AppEnEcoute, std::int32_t,
                                          bool) -> asio::awaitable<std::optional<ErreurEnEcoute>> {
            co_return std::nullopt;
        };
        services.processusExiste = [](std::int32_t) { return false; };
        services.recupere =
            [](std::string) -> asio::awaitable<std::optional<Auralin::ServicesEnEcoute::Octets>> {
            co_return std::nullopt;
        };
        return services;
    }

    // The player of `app` runs (`pid`) or quits (none); before the tracker starts, it is found running.
    void ouvre(AppEnEcoute app, std::optional<std::int32_t> pid) {
        if (pid)
            ouverts_[app] = *pid;
        else
            ouverts_.erase(app);
        if (change_) change_(app, pid);
    }

    // The player says its state: "Playing", "Paused" or "Stopped", and the track's title when given.
    void notifie(AppEnEcoute app, const std::string& etat,
                 const std::optional<std::string>& titre = std::nullopt) {
        etatsLus[app] = etat;
        AuralinPlateforme::DictionnaireDBus infos{{"Player State", {"s", etat}}};
        if (titre) infos["Name"] = {"s", *titre};
        if (transmet_) transmet_(Auralin::InfoLecteur(app, &infos), Auralin::HorlogeContinue::now());
    }

private:
    std::map<AppEnEcoute, std::int32_t> ouverts_;
    std::function<void(AppEnEcoute, std::optional<std::int32_t>)> change_;
    std::function<void(Auralin::InfoLecteur, Auralin::Instant)> transmet_;
};

} // namespace AuralinTests
