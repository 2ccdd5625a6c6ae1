#pragma once
// The group engine: one actor that owns the group's clock and timing server, the speakers that are lit or
// being lit (its members), the outputs that receive audio, and the published state of every speaker.
//
// A speaker is lit from a preparation step given by the caller, which finds it and builds one output per
// device; the engine opens the outputs, feeds them through its pump, watches them and closes them. Per
// speaker, one lighting or one closing is in flight at a time; other calls on that speaker wait for it.
// The playback commands (start, pause, resume, stop) take a first-come turn so that they run one at a time
// although each suspends in its middle; volume, lighting and turning off never take it.
//
// Every operation runs on the engine's strand. Each await inside one is a point where another may run: the
// lighting checks its member again after each, and publishes with no await after its last check.

#include "airplay/Audio/AudioEncodage.hpp"
#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "airplay/Contrat/Enceinte.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Contrat/EtatEnceinte.hpp"
#include "airplay/Contrat/FormatEntree.hpp"
#include "airplay/Contrat/IdentifiantEnceinte.hpp"
#include "airplay/Groupe/GroupeAttentes.hpp"
#include "airplay/Groupe/GroupeBilanSortie.hpp"
#include "airplay/Groupe/GroupeCompteursEnceinte.hpp"
#include "airplay/Groupe/GroupeCompteursPompe.hpp"
#include "airplay/Groupe/GroupePompe.hpp"
#include "airplay/Groupe/GroupeSortie.hpp"
#include "airplay/Groupe/GroupeTamponTempsReel.hpp"
#include "airplay/Horloge/HorlogeCommune.hpp"
#include "airplay/Horloge/HorlogeServeurTemps.hpp"
#include "airplay/Transport/SocketUDP.hpp"

#include "fondation/Flux.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/RepriseUnique.hpp"
#include "fondation/Tache.hpp"
#include "fondation/Tour.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace AuralinAirPlay {

class GroupeAvanceEntree;
class GroupeReechantillonneur;

class GroupeMoteur : public std::enable_shared_from_this<GroupeMoteur> {
public:
    using Etats = std::unordered_map<IdentifiantEnceinte, EtatEnceinte>;
    using Sorties = std::vector<std::shared_ptr<GroupeSortie>>;

    // What the preparation step gives: the speaker found, and one output per device, in device order.
    struct Preparation {
        Enceinte enceinte;
        Sorties sorties;
    };
    // Runs off the engine's strand; fails with ErreurAirPlay only.
    using Prepare = std::function<asio::awaitable<Preparation>()>;

    // Lowest input rate a start accepts, in Hz; the highest is 192000.
    static constexpr double frequenceMin = 8000;
    static constexpr double frequenceMax = 192000;

    // Opens the timing socket and starts the timing server; fails with the socket's error. Each start's
    // producers come from `producteurs`.
    static std::shared_ptr<GroupeMoteur> cree(asio::any_io_executor executeur, AudioEncodage encodage,
                                              std::shared_ptr<GroupeTamponTempsReel> tampon,
                                              AudioProducteurBlocs::Fabrique producteurs = AudioProducteurBlocs::cree);
    // Stops the timing server and closes its socket; members are neither turned off nor closed. A started
    // pump keeps the engine alive until `arrete()`.
    ~GroupeMoteur();
    GroupeMoteur(const GroupeMoteur&) = delete;
    GroupeMoteur& operator=(const GroupeMoteur&) = delete;

    // The published snapshots: the current one first, then the newest only.
    Auralin::Flux<Etats>::Abonnement fluxEtats() { return flux_.abonne(); }

    // The speaker found when this call lit it; none when it was lit already or another call lit it.
    // Fails with the preparation's or an output's error, or annulee when turned off meanwhile.
    asio::awaitable<std::optional<Enceinte>> allume(IdentifiantEnceinte id, Prepare prepare);
    // Never fails; returns once the speaker is off.
    asio::awaitable<void> eteins(IdentifiantEnceinte id);
    asio::awaitable<std::vector<IdentifiantEnceinte>> enceintesAllumees();
    asio::awaitable<bool> estAllumee(IdentifiantEnceinte id);
    asio::awaitable<Sorties> sorties(IdentifiantEnceinte id);

    // Level 0…1 (clamped) for one speaker, kept for its next lighting when it is not lit.
    asio::awaitable<void> regleVolume(double niveau, IdentifiantEnceinte id);
    // Starts (or restarts) the pump for input of this format; fails with audio(…) for a format out of range.
    asio::awaitable<void> demarre(FormatEntree format);
    asio::awaitable<void> pause();
    asio::awaitable<void> reprend();
    // Stops the pump, closes the ring and turns every speaker off.
    asio::awaitable<void> arrete();

    asio::awaitable<GroupeCompteursPompe> compteursPompe();
    asio::awaitable<std::vector<GroupeBilanSortie>> bilans();
    asio::awaitable<std::unordered_map<IdentifiantEnceinte, GroupeCompteursEnceinte>> compteursEnceintes();
    asio::awaitable<bool> pompeEnMarche();

    const std::shared_ptr<const HorlogeCommune>& horloge() const noexcept { return horloge_; }
    const std::shared_ptr<HorlogeServeurTemps>& serveurTemps() const noexcept { return serveurTemps_; }

private:
    enum class Phase { connexion, allumee, fermeture };
    struct Membre {
        Phase phase = Phase::connexion;
        Sorties sorties;
        // Turned off while being lit: the lighting gives up at its next check.
        bool annule = false;
        Auralin::Tache<Preparation> recherche;
        std::vector<Auralin::Tache<>> veilleurs;
        // Callers waiting for the member to leave its phase, woken in order of arrival.
        GroupeAttentes attentes;
    };

    GroupeMoteur(asio::any_io_executor executeur, AudioEncodage encodage,
                 std::shared_ptr<GroupeTamponTempsReel> tampon, AudioProducteurBlocs::Fabrique producteurs);

    // Members and lighting.
    asio::awaitable<std::optional<Enceinte>> allumeSurSerie(IdentifiantEnceinte id, Prepare prepare);
    asio::awaitable<std::optional<Enceinte>> allumeNouveau(IdentifiantEnceinte id, Prepare prepare);
    asio::awaitable<std::optional<double>> ouvreEtAligne(const IdentifiantEnceinte& id, const Sorties& sorties);
    asio::awaitable<void> abandonne(IdentifiantEnceinte id, Sorties sorties, ErreurAirPlay erreur);
    void metEnService(const IdentifiantEnceinte& id, const Sorties& sorties, std::optional<double> volume);
    asio::awaitable<void> eteinsSurSerie(IdentifiantEnceinte id);
    asio::awaitable<void> ferme(IdentifiantEnceinte id);
    asio::awaitable<void> fermeAllumee(IdentifiantEnceinte id);
    void verifieAllumage(const IdentifiantEnceinte& id) const;
    void sortieTombee(const IdentifiantEnceinte& id, const ErreurAirPlay& erreur);
    static asio::awaitable<void> veille(std::weak_ptr<GroupeMoteur> moteur, IdentifiantEnceinte id,
                                        std::shared_ptr<GroupeSortie> sortie);
    void publie(const IdentifiantEnceinte& id, std::optional<EtatEnceinte> etat);
    Membre* membre(const IdentifiantEnceinte& id);
    std::optional<ErreurAirPlay> erreurPubliee(const IdentifiantEnceinte& id) const;
    std::optional<double> volumeDemande(const IdentifiantEnceinte& id) const;

    // Commands.
    asio::awaitable<void> regleVolumeSurSerie(double niveau, IdentifiantEnceinte id);
    asio::awaitable<void> demarreSurSerie(FormatEntree format);
    asio::awaitable<void> demarreAuTour(const FormatEntree& format);
    asio::awaitable<void> pauseSurSerie();
    asio::awaitable<void> reprendSurSerie();
    asio::awaitable<void> arreteSurSerie();

    // The pump loop.
    asio::awaitable<void> pompeEnBoucle();
    asio::awaitable<void> arretePompe();
    std::optional<Auralin::Instant> chargeBloc(GroupePompe& pompe, std::int64_t tailleBloc,
                                               GroupeAvanceEntree& avance,
                                               GroupeReechantillonneur& reechantillonneur);
    EchecAudio chargeEntree(GroupePompe& pompe, std::int64_t images, GroupeAvanceEntree& avance,
                            GroupeReechantillonneur& reechantillonneur);
    std::optional<Auralin::Instant> chargeSilence(GroupePompe& pompe, std::int64_t tailleBloc,
                                                  GroupeAvanceEntree& avance);
    std::optional<Auralin::Instant> apresChargement(const EchecAudio& echec, GroupeAvanceEntree& avance);
    std::int64_t imagesChargees() const noexcept;
    void abandonneReserve(GroupeReechantillonneur& reechantillonneur) noexcept;
    void recale(GroupePompe& pompe, Auralin::Duree ecart, Auralin::Duree marge);
    void distribue(AudioEncodage encodage, const AudioBloc& bloc) const;
    void journaliseCompteurs();

    asio::any_io_executor executeur_;
    asio::any_io_executor strand_;
    std::shared_ptr<const HorlogeCommune> horloge_;
    std::shared_ptr<SocketUDP> socketTemps_;
    std::shared_ptr<HorlogeServeurTemps> serveurTemps_;
    AudioEncodage encodage_;
    std::shared_ptr<GroupeTamponTempsReel> tampon_;
    AudioProducteurBlocs::Fabrique producteurs_;

    std::unordered_map<IdentifiantEnceinte, Membre> membres_;
    // How many turn-offs were asked per speaker; lets a waiting lighting see one that came meanwhile.
    std::unordered_map<IdentifiantEnceinte, std::int64_t> eteintsRecus_;
    // Every output of every lit member, in lighting order.
    Sorties distribution_;
    std::unordered_map<IdentifiantEnceinte, double> volumes_;
    Etats etats_;
    Auralin::Flux<Etats> flux_{Etats{}};
    std::vector<GroupeBilanSortie> bilansFermes_;

    // Taken by the playback commands, which enter the strand without the caller's cancellation: a command
    // that asked for the turn keeps its place and runs to its end.
    Auralin::Tour tour_;
    bool enPause_ = false;
    bool aCaler_ = false;
    // What the paused pump waits on; the resume hands it over.
    std::shared_ptr<Auralin::RepriseUnique<bool>> repriseAttendue_;

    std::unique_ptr<GroupePompe> pompe_;
    std::optional<FormatEntree> format_;
    Auralin::Tache<> tachePompe_;
    GroupeCompteursPompe compteurs_;
    std::optional<Auralin::Instant> debutEnvoi_;
    Auralin::Instant dernierJournal_;
    std::tuple<std::int64_t, std::int64_t, std::int64_t> dernierReleve_{};
};

} // namespace AuralinAirPlay
