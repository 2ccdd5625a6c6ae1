#pragma once
// What the now-playing tracker needs of the desktop: reading and commanding the players, their notifications,
// which players run, whether a process still exists, artwork downloads, and (when it watches sound output
// itself) an output watch. The tracker takes them as values so that a test can script them and run on virtual
// time; `reels` gives the session bus's and the network's.
//
// A callback may come from any thread: the tracker moves it to its executor (`surActeurPrincipal`). The
// handles returned stop their deliveries when they go.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/CommandeAE.hpp"
#include "app/EnEcoute/ErreurEnEcoute.hpp"
#include "app/EnEcoute/InfoLecteur.hpp"
#include "app/EnEcoute/LectureAE.hpp"
#include "app/EnEcoute/SurveillanceSortie.hpp"
#include "app/EnEcoute/TableIdentites.hpp"
#include "app/EnEcoute/ValeurAE.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "plateforme/BusSession.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Auralin {

struct ServicesEnEcoute {
    using ResultatLecture = std::variant<std::vector<ValeurAE>, ErreurEnEcoute>;
    using Octets = std::vector<std::uint8_t>;

    // One value per read, in order, or the error (as `ExpediteurAppleEvents::lis`).
    std::function<asio::awaitable<ResultatLecture>(std::vector<LectureAE>, AppEnEcoute, std::int32_t pid)> lis;
    // Nothing, or the error (as `ExpediteurAppleEvents::commande`).
    std::function<asio::awaitable<std::optional<ErreurEnEcoute>>(CommandeAE, AppEnEcoute, std::int32_t pid,
                                                                 bool demande)>
        commande;
    // Nothing when the player may be commanded, or the error (as `ExpediteurAppleEvents::verifieAutorisation`).
    std::function<asio::awaitable<std::optional<ErreurEnEcoute>>(AppEnEcoute, std::int32_t pid, bool demande)>
        verifieAutorisation;

    // Hands every player notification to `transmet` with its receipt instant (a change merged from several:
    // its first notification's) until the handle goes.
    std::function<std::shared_ptr<void>(std::function<void(InfoLecteur, Instant recu)> transmet)>
        ecouteNotifications;

    // Follows which player of each app runs on the bus: `change(app, pid)` at each change of an app's running
    // instance (none: it quit), and `pret()` once, when the first complete reading is in (the changes it found
    // come before it). Until the handle goes.
    std::function<std::shared_ptr<void>(std::function<void(AppEnEcoute, std::optional<std::int32_t>)> change,
                                        std::function<void()> pret)>
        suisLecteurs;

    // Whether the process still exists.
    std::function<bool(std::int32_t pid)> processusExiste;

    // One artwork download (https only, size-capped): the bytes, or none.
    std::function<asio::awaitable<std::optional<Octets>>(std::string url)> recupere;

    // The output watch of a tracker that watches sound output itself; may be empty (then nothing sounds).
    FabriqueSurveillanceSortie surveilleSortie;

    // The session bus's players (reads and commands, notifications, name owners and their pids), the signal-0
    // probe, libcurl downloads, and the sound server's output watch, which the capture area makes
    // (`SurveillanceSortieAudio::pourLeSuivi`: this area does not reach that one). `executeur` is the
    // tracker's; `bloquant` a background pool; `journal` hears why an artwork file was refused, and which
    // player sent a text past its bound.
    static ServicesEnEcoute reels(std::shared_ptr<AuralinPlateforme::BusSession> bus, asio::any_io_executor executeur,
                                  asio::any_io_executor bloquant, TableIdentites table,
                                  FabriqueSurveillanceSortie surveilleSortie,
                                  std::function<void(const std::string&)> journal = {});
};

} // namespace Auralin
