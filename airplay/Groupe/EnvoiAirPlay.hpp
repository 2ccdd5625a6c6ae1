#pragma once
// The sender library as the application sees it: the one object it creates. It owns the input ring, the
// group engine, discovery (through its services), the remembered speaker groups and the AirPlay 1 settings,
// and hands nearly every call to one of them. It does three things itself: before lighting a speaker it finds
// it again on the network, by its own id and by the ids of the members it had when it was last lit, all at
// once, the first answer winning; it builds the speaker's outputs from what was found; and after each
// lighting and turning off it brings the remembered groups up to date, so that the speakers that were on are
// known again after a restart.
//
// No mutable state and no lock of its own: the engine and discovery are actors, the memory keeps its list
// under its own lock, the ring is lock-free. Each operation holds the parts it uses, so a facade released
// during a call leaves the call running to its end; releasing it also stops the engine and ends discovery's
// own work, without waiting.
//
//     AuralinAirPlay::EnvoiAirPlay envoi(executeur);
//     co_await envoi.allume(id);
//     co_await envoi.demarre(FormatEntree::stereo48k);
//     envoi.ecrit(echantillons, images); // from the capture thread

#include "airplay/Audio/AudioEncodage.hpp"
#include "airplay/Contrat/EnvoiAudio.hpp"
#include "airplay/Decouverte/DecouverteEnceinte.hpp"
#include "airplay/Groupe/EnvoiAirPlayServices.hpp"
#include "airplay/Groupe/GroupeCompteursEnceinte.hpp"
#include "airplay/Groupe/GroupeCompteursPompe.hpp"
#include "airplay/Groupe/GroupeMemoire.hpp"
#include "airplay/Groupe/GroupeMoteur.hpp"
#include "airplay/Groupe/GroupeTamponTempsReel.hpp"
#include "airplay/Raop/RaopReglages.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace AuralinAirPlay {

class EnvoiAirPlay final : public EnvoiAudio {
public:
    // How long each search made while lighting a speaker waits for it.
    static constexpr Auralin::Duree delaiRecherche = std::chrono::seconds(10);

    // The application's sender: PCM, the remembered groups in their usual file, the built-in AirPlay 1
    // settings, discovery on the network and the real outputs.
    explicit EnvoiAirPlay(asio::any_io_executor executeur);
    // Everything runs on `executeur`'s context. `encodage` is the engine's and the AirPlay 2 outputs';
    // `fichierReprise` the remembered groups' file, GroupeMemoire::fichierParDefaut() when absent. Fails only
    // when the engine cannot open its timing socket; nothing is kept then.
    EnvoiAirPlay(asio::any_io_executor executeur, EnvoiAirPlayServices services,
                 AudioEncodage encodage = AudioEncodage::pcm,
                 std::optional<std::filesystem::path> fichierReprise = std::nullopt,
                 RaopReglages reglagesRaop = RaopReglages());
    // Starts a last `arrete()` of the engine, which lives until it is done, and ends discovery's probes,
    // retries and searches (`EnvoiAirPlayServices::ferme`); waits for neither.
    ~EnvoiAirPlay() override;

    Auralin::Flux<std::vector<Enceinte>>::Abonnement enceintesVues() override;
    Auralin::Flux<std::vector<std::string>>::Abonnement recepteursAirPlay1Seul() override;
    Auralin::Flux<EtatsEnceintes>::Abonnement etatsEnceintes() override;
    // Finds the speaker again, builds its outputs, lights it and remembers it with its members.
    asio::awaitable<void> allume(IdentifiantEnceinte enceinte) override;
    asio::awaitable<void> eteins(IdentifiantEnceinte enceinte) override;
    asio::awaitable<void> regleVolume(double niveau, IdentifiantEnceinte pour) override;
    asio::awaitable<void> demarre(FormatEntree format) override;
    std::int64_t ecrit(const float* echantillons, std::int64_t images) noexcept override;
    asio::awaitable<void> pause() override;
    asio::awaitable<void> reprend() override;
    // Every speaker off, the pump stopped; the remembered groups stay as they are.
    asio::awaitable<void> arrete() override;
    asio::awaitable<std::vector<IdentifiantEnceinte>> dernieresEnceintesAllumees() override;

    asio::awaitable<GroupeCompteursPompe> compteursPompe();
    asio::awaitable<std::unordered_map<IdentifiantEnceinte, GroupeCompteursEnceinte>> compteursEnceintes();
    // Lights a speaker the caller found itself: no search, no members read.
    asio::awaitable<void> allume(DecouverteEnceinte enceinte);
    // Finds a speaker again by its id and its remembered members.
    asio::awaitable<DecouverteEnceinte> retrouve(IdentifiantEnceinte enceinte);

    // The search behind the lighting: one search per criterion, the speaker's own id first, then each member
    // other than it, in order (a member listed twice is searched twice), all at once. The first speaker found
    // wins and the other searches are cancelled (and waited for). When every search fails: the latest failure
    // other than introuvable and annulee, else introuvable. Cancelling the caller cancels every search.
    static asio::awaitable<DecouverteEnceinte> retrouve(IdentifiantEnceinte enceinte,
                                                        std::vector<IdentifiantEnceinte> membres,
                                                        EnvoiAirPlayServices::Cherche cherche);

private:
    struct Parties;

    static asio::awaitable<void> allumeAvec(std::shared_ptr<const Parties> parties, IdentifiantEnceinte id,
                                            GroupeMoteur::Prepare prepare);
    static asio::awaitable<void> retiens(std::shared_ptr<const Parties> parties, IdentifiantEnceinte id,
                                         Enceinte allumee);

    std::shared_ptr<const Parties> parties_;
};

} // namespace AuralinAirPlay
