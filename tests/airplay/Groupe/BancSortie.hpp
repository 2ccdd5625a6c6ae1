/*
 * Lets one test body run against both protocols: two small description types name the output, its
 * session and how to build it, and the bench is a template over them. The output receives a
 * factory that calls back into the bench, which counts the sessions, hands them their scripted
 * failure and keeps the first. The bench must therefore outlive its outputs, and a failure must be
 * set before the opening it should affect. Operations are then run to their end on the bench's
 * single virtual clock.
 */
#pragma once
// One output of each protocol over a fake session, on virtual time: the test reaches the session the output
// made, and runs the output's operations to their end.

#include "airplay/Decouverte/DecouverteEnceinte.hpp"
#include "airplay/Groupe/GroupeSortieAirPlay.hpp"
#include "airplay/Groupe/GroupeSortieRaop.hpp"

#include "tests/airplay/Groupe/SessionFactice.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AuralinTests {

// The RAOP entries come first here, while the record stores the AirPlay ones first. Both have the
// same type, so swapped arguments would compile.
inline DecouverteAppareil appareilDeTest(TexteTXT txtRaop = {}, TexteTXT txtAirPlay = {}, std::string id = "AA") {
    return DecouverteAppareil{IdentifiantEnceinte(id), "Salon " + id, {"127.0.0.1", 7000}, std::move(txtAirPlay),
                              std::move(txtRaop), std::nullopt, std::nullopt};
}

inline DecouverteEnceinte enceinteDeTest(std::vector<DecouverteAppareil> appareils,
                                         GenreEnceinte genre = GenreEnceinte::autre) {
    // Read before the devices are moved into the result. The room takes the first device's
    // identifier, or "vide" when there is none.
    const auto id = appareils.empty() ? IdentifiantEnceinte("vide") : appareils.front().identifiant;
    return DecouverteEnceinte{.enceinte = {.id = id,
                                           .nom = "Salon",
                                           .modele = "",
                                           .genre = genre,
                                           .adresses = {},
                                           .acces = ExigenceAcces::aucune(),
                                           .volumeInitial = std::nullopt,
                                           .membres = {}},
                              .appareils = std::move(appareils),
                              .chefDesigne = true};
}

// For tests that only look at the timestamp: the other fields keep their defaults.
inline AudioBloc bloc(std::uint32_t horodatage) {
    AudioBloc b;
    b.horodatage = horodatage;
    return b;
}

// Shares its member names with SortieRaopDeTest, as BancSortie reaches Sortie, Session and cree
// through its parameter alone.
struct SortieAirPlayDeTest {
    using Sortie = GroupeSortieAirPlay;
    using Session = SessionFactice<SessionEtat, SessionBilan>;
    static constexpr const char* protocole = "AirPlay 2";
    static std::shared_ptr<Sortie> cree(GroupeRole role, Sortie::Fabrique fabrique) {
        return std::make_shared<Sortie>(appareilDeTest(), AudioEncodage::pcm, role, std::move(fabrique));
    }
};

struct SortieRaopDeTest {
    using Sortie = GroupeSortieRaop;
    using Session = SessionFactice<RaopEtat, RaopBilan>;
    static constexpr const char* protocole = "ancien protocole en clair (RAOP, auth-setup, ALAC, progression flux-apres)";
    static std::shared_ptr<Sortie> cree(GroupeRole role, Sortie::Fabrique fabrique) {
        return std::make_shared<Sortie>(appareilDeTest(), RaopReglages(), role, std::move(fabrique));
    }
};

template <typename Type> struct BancSortie {
    using Session = typename Type::Session;

    TempsVirtuel temps;
    // Made by the output's first opening.
    std::shared_ptr<Session> session;
    // The sessions the output made, kept or not.
    int sessionsFaites = 0;
    // Thrown by the factory before anything is counted or kept, so sessionsFaites does not move.
    // With echecSession, by contrast, the session exists and carries the error.
    std::optional<ErreurAirPlay> echecConstruction;
    // Given to every session made.
    std::optional<ErreurAirPlay> echecSession;

    std::shared_ptr<typename Type::Sortie> sortie(GroupeRole role = GroupeRole::seule) {
        // Captures the bench itself, so both failures are read at each call and can change between
        // two openings.
        return Type::cree(role, [this](const asio::any_io_executor&, const GroupeContexteSortie&) {
            if (echecConstruction) throw *echecConstruction;
            ++sessionsFaites;
            auto faite = std::make_shared<Session>();
            faite->echec = echecSession;
            // A later opening gets its own session but leaves this pointer on the first one.
            // Shared ownership lets the test inspect that session even after the output has
            // dropped it.
            if (!session) session = faite;
            return faite;
        });
    }

    // The default clock is built anew at each call: contexts meant to share a clock must be given
    // the same pointer.
    GroupeContexteSortie contexte(std::optional<double> volume = std::nullopt,
                                  std::shared_ptr<const HorlogeCommune> horloge = std::make_shared<HorlogeCommune>()) {
        return GroupeContexteSortie{.horloge = std::move(horloge), .serveurTemps = nullptr, .volume = volume};
    }

    // The error the operation ended with, none when it succeeded.
    template <typename T> std::optional<ErreurAirPlay> echec(asio::awaitable<T> operation) {
        std::optional<ErreurAirPlay> resultat;
        // The operation is moved in and can be awaited only once; a value it returns is discarded.
        temps.execute([&]() -> asio::awaitable<void> { resultat = co_await echecDe(std::move(operation)); }());
        return resultat;
    }
    // For operations expected to succeed. The optional spares T a default constructor.
    template <typename T> T resultat(asio::awaitable<T> operation) {
        std::optional<T> valeur;
        temps.execute([&]() -> asio::awaitable<void> { valeur.emplace(co_await std::move(operation)); }());
        return std::move(*valeur);
    }
    // The next `combien` states, fewer when the stream ends first.
    std::vector<GroupeEtatSortie> lis(GroupeFluxEtats::Abonnement& abonnement, std::size_t combien) {
        // The subscription belongs to the caller, so a second call goes on from where the first
        // stopped. Each missing state is awaited: asking for more than will come is only answered
        // once the stream ends.
        std::vector<GroupeEtatSortie> lus;
        temps.execute([&]() -> asio::awaitable<void> {
            while (lus.size() < combien) {
                auto etat = co_await abonnement.prochain();
                if (!etat) co_return;
                lus.push_back(*etat);
            }
        }());
        return lus;
    }
};

} // namespace AuralinTests
