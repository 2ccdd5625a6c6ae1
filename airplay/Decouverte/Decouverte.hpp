#pragma once
// The discovery engine: an actor that browses Bonjour for AirPlay devices while somebody consumes its
// results, keeps one tracking record per device, prepares each new device (address, then "GET /info", with
// automatic retries) and publishes the reachable devices grouped into speakers to its subscribers.
//
// Browsing runs only while there are consumers: each open subscription, pending search and snapshot in
// progress counts as one; the first one starts browsing, the last one stops it, and everything discovered
// is then forgotten. Devices announced only as
// AirPlay 1 ("_raop._tcp") are not tracked: their AirPlay 1 TXT only completes a device announced as AirPlay.
// Such a receiver is still told about, so that the user learns why it is not listed: once it has been seen
// alone for `delaiAutreAnnonce` (the two announcements of one device do not arrive together), its name is
// logged once and published in `recepteursAirPlay1Seul()`. The other way round, a device whose AirPlay
// announcement does not show AirPlay 2 is not offered before its AirPlay 1 announcement (which decides
// whether it is fed over AirPlay 1) has come, or `delaiAutreAnnonce` has passed since it was first seen: a
// search for it waits meanwhile, so that a speaker turned on the instant it is seen is not opened as
// AirPlay 2 for want of a TXT that was on its way.
//
//     auto decouverte = Decouverte::cree(executeur);
//     auto abonnement = decouverte->enceintes();
//     while (auto enceintes = co_await abonnement.prochain()) montre(*enceintes);

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Decouverte/DecouverteCritere.hpp"
#include "airplay/Decouverte/DecouverteEcarte.hpp"
#include "airplay/Decouverte/DecouverteEnceinte.hpp"
#include "airplay/Decouverte/DecouverteReleve.hpp"
#include "airplay/Decouverte/DecouverteServices.hpp"
#include "fondation/Flux.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/RepriseUnique.hpp"
#include "fondation/Tache.hpp"
#include "fondation/Uuid.hpp"

#include <asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace AuralinAirPlay {

class Decouverte : public std::enable_shared_from_this<Decouverte> {
public:
    static constexpr Auralin::Duree delaiRechercheParDefaut = std::chrono::seconds(10);
    static constexpr Auralin::Duree dureeReleveParDefaut = std::chrono::seconds(3);
    static constexpr int relancesAutomatiques = 3;
    static constexpr Auralin::Duree delaiRelance = std::chrono::seconds(10);
    // One preparation: up to three resolutions in a row, then the device information, each bounded.
    static constexpr Auralin::Duree delaiResolution = std::chrono::seconds(3);
    static constexpr int essaisResolution = 3;
    static constexpr Auralin::Duree delaiInfo = std::chrono::seconds(3);
    // How long one of a device's two announcements waits for the other: an AirPlay 1 one before it counts as
    // alone, an AirPlay one that does not show AirPlay 2 before its device is offered without AirPlay 1.
    static constexpr Auralin::Duree delaiAutreAnnonce = std::chrono::seconds(3);

    using Abonnement = Auralin::Flux<std::vector<DecouverteEnceinte>>::Abonnement;

    // Idle: nothing is browsed until the first consumer comes.
    static std::shared_ptr<Decouverte> cree(const asio::any_io_executor& executeur,
                                            DecouverteServices services = DecouverteServices::reels());
    Decouverte(const Decouverte&) = delete;
    Decouverte& operator=(const Decouverte&) = delete;

    // From any thread. The current list of reachable speakers first, then each change; a reader that falls
    // behind finds only the newest list. Dropping or cancelling the subscription ends it and releases it.
    Abonnement enceintes();

    // The speaker `critere` designates, once every device of it has been probed; throws that probe's error
    // when it is not reachable, or at the deadline the browse failure or `introuvable`; `annulee` when the
    // caller is cancelled. `relire` reads every device's information again first. Browsing runs meanwhile.
    asio::awaitable<DecouverteEnceinte>
    cherche(DecouverteCritere critere, Auralin::Duree delai = delaiRechercheParDefaut, bool relire = false);

    // Browses for `pendant`, then tells what it saw: the published speakers, the devices set aside, those
    // found unreachable and those still being probed. Throws the browse failure when nothing is published
    // and browsing failed, `annulee` when the caller is cancelled during the wait.
    asio::awaitable<DecouverteReleve> releve(Auralin::Duree pendant = dureeReleveParDefaut);

    // From any thread, without starting browsing. The names of the receivers that announce AirPlay 1 only
    // and are therefore not listed, in byte order: the current list first, then each change; empty while
    // nothing browses.
    Auralin::Flux<std::vector<std::string>>::Abonnement recepteursAirPlay1Seul();

    // The browsers' failure that discovery reports: a refused local network first, then the one whose
    // technical text sorts first; none while every browser works.
    asio::awaitable<std::optional<ErreurAirPlay>> erreurNavigation();

    // From any thread, as the owner goes: browsing stops for good, whoever still consumes. Every device's
    // probe and retry is cancelled and every search in flight ends with `annulee`: none is left waiting on
    // the executor. Later consumers start nothing; later searches and snapshots fail with `annulee` at once.
    void ferme();

private:
    enum class TypeService { airPlay, raop };

    struct Annonce {
        AuralinPlateforme::PointBonjour point;
        std::uint16_t port = 0;
        // Keys in lower case.
        TexteTXT txt;
    };

    struct Suivi {
        Annonce annonce;
        std::int64_t numero = 0;
        // When its AirPlay announcement was first seen.
        Auralin::Instant vu;
        std::optional<AdresseEnceinte> adresse;
        std::optional<DecouverteInfo> info;
        bool joignable = false;
        std::optional<ErreurAirPlay> derniereErreur;
        std::int64_t preparations = 0;
        std::int64_t relances = 0;
        bool enCours = false;
        Auralin::Tache<> preparation;
        Auralin::Tache<> relance;
    };

    using IssueRecherche = std::variant<DecouverteEnceinte, ErreurAirPlay>;
    struct Recherche {
        DecouverteCritere critere;
        std::shared_ptr<Auralin::RepriseUnique<IssueRecherche>> resultat;
        Auralin::Tache<> minuterie;
    };

    Decouverte(const asio::any_io_executor& executeur, DecouverteServices services);

    // Everything below runs on the strand.
    void abonne(const Auralin::Uuid& id);
    void desabonne(const Auralin::Uuid& id);
    void ajouteConsommateur();
    void retireConsommateur();
    void demarre();
    void arrete();
    void fermeIci();
    void traite(const AuralinPlateforme::EvenementBonjour& evenement, TypeService type,
                std::int64_t generation);
    void metsAJourAirPlay(std::vector<Annonce> annonces);
    void metsAJourRaop(const std::vector<Annonce>& annonces);
    // Follows the AirPlay 1 announcements without an AirPlay one: counts them alone after the delay.
    void examineAirPlay1Seul();
    void constateAirPlay1Seul();
    // A reachable device that is not offered yet: its AirPlay announcement does not show AirPlay 2 and its
    // AirPlay 1 one, on which its protocol depends, may still come.
    bool attendSonAnnonceRaop(const std::string& cle, const Suivi& suivi) const;
    // One wake-up at a time, at the first instant when a wait for a device's other announcement ends.
    void programmeReveil();
    void publieAirPlay1Seul(std::vector<std::string> noms);
    void lancePreparation(const std::string& cle, const std::optional<std::string>& motif);
    asio::awaitable<void> prepare(std::string cle, std::int64_t numero, Annonce annonce);
    void termine(const std::string& cle, const std::optional<AdresseEnceinte>& adresse,
                 const DecouverteLecture& lecture);
    void programmeRelance(Suivi& suivi, const std::string& cle, const std::string& constat);
    void relance(const std::string& cle, std::int64_t numero);
    DecouverteAppareil appareil(const std::string& cle, const Suivi& suivi) const;
    // Those offered only: reachable, and not waiting for their AirPlay 1 announcement.
    std::vector<DecouverteAppareil> appareils(bool offertsSeulement) const;
    void publie();
    asio::awaitable<DecouverteEnceinte> chercheIci(DecouverteCritere critere, Auralin::Duree delai,
                                                   bool relire);
    asio::awaitable<DecouverteReleve> releveIci(Auralin::Duree pendant);
    DecouverteReleve constateReleve() const;
    std::optional<DecouverteEnceinte> groupeVise(const DecouverteCritere& critere) const;
    std::vector<std::string> clesConcernees(const DecouverteCritere& critere) const;
    void examine(const Auralin::Uuid& id);
    void expire(const Auralin::Uuid& id);
    void termineRecherche(const Auralin::Uuid& id);
    static IdentifiantEnceinte identifiantDe(const Annonce& annonce);
    const DecouverteEnceinte* publiee(const IdentifiantEnceinte& id) const;
    std::optional<ErreurAirPlay> pannePrincipale() const;
    // The record under `cle` when it is still the one numbered `numero`.
    Suivi* suiviActuel(const std::string& cle, std::int64_t numero);

    asio::any_io_executor serie_;
    DecouverteServices services_;

    int consommateurs_ = 0;
    bool fermee_ = false;
    std::int64_t generation_ = 0;
    std::vector<std::shared_ptr<void>> navigateurs_;
    std::int64_t compteurSuivis_ = 0;
    std::map<std::string, Suivi> suivis_;
    std::map<std::string, Annonce> annoncesRaop_;
    // The keys of every AirPlay announcement, the devices set aside included.
    std::set<std::string> clesAirPlay_;
    // AirPlay 1 announcements without an AirPlay one, by key: since when, and whether counted alone yet.
    struct Seule {
        Auralin::Instant depuis;
        bool constatee = false;
    };
    std::map<std::string, Seule> raopSeules_;
    Auralin::Tache<> reveil_;
    // Names already logged as AirPlay 1 only: each once in the object's life.
    std::set<std::string> airPlay1Signales_;
    std::vector<std::string> airPlay1Publies_;
    Auralin::Flux<std::vector<std::string>> fluxAirPlay1Seul_{std::vector<std::string>{}};
    std::map<std::string, DecouverteEcarte> ecartes_;
    std::unordered_set<Auralin::Uuid> abonnes_;
    std::unordered_map<Auralin::Uuid, Recherche> recherches_;
    std::vector<DecouverteEnceinte> etatPublie_;
    std::map<TypeService, ErreurAirPlay> pannes_;
    Auralin::Flux<std::vector<DecouverteEnceinte>> flux_{std::vector<DecouverteEnceinte>{}};
};

} // namespace AuralinAirPlay
