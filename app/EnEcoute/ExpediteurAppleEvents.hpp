#pragma once
// The one place that talks to the players: it reads what they play (state, title, artist, album, track id,
// artwork) and sends them pause, play and next, over MPRIS on the session bus. One player of an app is the
// owner of "org.mpris.MediaPlayer2.<suffix>" for the first suffix of the app's identities that has one.
//
// A read is one Properties.GetAll of the Player interface, answered within 2.0 s, turned into one value per
// property asked; a command answers within 3.0 s and honours the player's CanControl and Can… properties.
// Reads and commands of one app run one after another; different apps' run side by side. Every outcome is a
// value: the data, or an `ErreurEnEcoute`.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/CommandeAE.hpp"
#include "app/EnEcoute/ErreurEnEcoute.hpp"
#include "app/EnEcoute/LectureAE.hpp"
#include "app/EnEcoute/TableIdentites.hpp"
#include "app/EnEcoute/TextesCoupes.hpp"
#include "app/EnEcoute/ValeurAE.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Tour.hpp"
#include "plateforme/BusSession.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Auralin {

class ExpediteurAppleEvents {
public:
    static constexpr Duree delaiLecture = std::chrono::seconds(2);
    static constexpr Duree delaiCommande = std::chrono::seconds(3);
    // The largest artwork file read from a player's "file:" address.
    static constexpr std::size_t taillePochetteMaximale = 8'388'608;

    using ResultatLecture = std::variant<std::vector<ValeurAE>, ErreurEnEcoute>;

    using Journal = std::function<void(const std::string&)>;

    // `executeur`: where the callers are (the main executor); `executeurBloquant`: where an artwork file is
    // read (a background pool). `journal` hears why an artwork file was refused; `coupes`, the texts read
    // past their bound.
    ExpediteurAppleEvents(std::shared_ptr<AuralinPlateforme::BusSession> bus, asio::any_io_executor executeur,
                          asio::any_io_executor executeurBloquant, TableIdentites table, Journal journal = {},
                          std::shared_ptr<TextesCoupes> coupes = {});

    // One value per read, in order. A time-out, a player that is not running or a refusal by the bus fails
    // the whole read; any other error of the player leaves every value `rien`. `pid` is the tracker's: the
    // player is found by its bus name.
    asio::awaitable<ResultatLecture> lis(std::vector<LectureAE> lectures, AppEnEcoute app, std::int32_t pid);

    // Nothing, or the error. Podcasts is never commanded. There is no consent to ask on Linux: `demande`
    // changes nothing.
    asio::awaitable<std::optional<ErreurEnEcoute>> commande(CommandeAE commande, AppEnEcoute app, std::int32_t pid,
                                                            bool demande);

    // Whether the player may be commanded: nothing when it may, `pilotageImpossible` when it says CanControl
    // false, or the error that kept it from answering.
    asio::awaitable<std::optional<ErreurEnEcoute>> verifieAutorisation(AppEnEcoute app, std::int32_t pid,
                                                                       bool demande);

private:
    // The properties of the app's player, with the name that answered, or the D-Bus error.
    struct Proprietes {
        std::string destination;
        AuralinPlateforme::DictionnaireDBus valeurs;
    };
    using ResultatProprietes = std::variant<Proprietes, std::string>;
    // One call to a player, answered by `echeance`. A player that quits during the call reads as gone.
    asio::awaitable<AuralinPlateforme::BusSession::Reponse>
    appelleLecteur(AuralinPlateforme::BusSession::Appel appel, Instant echeance);
    asio::awaitable<ResultatProprietes> lisProprietes(AppEnEcoute app, Instant echeance);
    asio::awaitable<ValeurAE> reponse(const LectureAE& lecture,
                                      const AuralinPlateforme::DictionnaireDBus& valeurs, AppEnEcoute app);
    asio::awaitable<ValeurAE> pochetteEnFichier(const std::string& adresse, AppEnEcoute app);
    asio::awaitable<std::optional<ErreurEnEcoute>> envoie(CommandeAE commande, AppEnEcoute app);
    Tour& tourDe(AppEnEcoute app) { return tours_[static_cast<std::size_t>(app)]; }

    std::shared_ptr<AuralinPlateforme::BusSession> bus_;
    asio::any_io_executor serie_;
    asio::any_io_executor executeurBloquant_;
    TableIdentites table_;
    Journal journal_;
    std::shared_ptr<TextesCoupes> coupes_;
    std::array<Tour, 3> tours_;
};

} // namespace Auralin
