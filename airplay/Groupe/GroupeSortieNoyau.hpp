#pragma once
// The one step machine of every output, whatever protocol its session speaks: an output is new, closed before
// any session, or owns one session (opening, playing, paused, failed or closed: the session knows which).
// Nothing leaves the last two steps. The step sits under a short lock, taken only to read or change it,
// never across a wait or a call into the session.
//
// The protocols differ only in how a session is made, the name of the protocol in the report, what of
// their session's report they add, and (AirPlay 2) the lateness of the blocks they send: the hooks below.

#include "airplay/Groupe/GroupeSessionSortie.hpp"
#include "airplay/Groupe/GroupeSortie.hpp"
#include "airplay/Groupe/GroupeRole.hpp"
#include "airplay/Horloge/HorlogeCommune.hpp"

#include "fondation/LimiteurJournal.hpp"

#include <asio/any_io_executor.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace AuralinAirPlay {

template <typename Etat, typename Bilan> class GroupeSortieNoyau : public GroupeSortie {
public:
    using Session = GroupeSessionSortie<Etat, Bilan>;
    // Makes the session of an opening on the opener's executor; throws as the session's construction does.
    using Fabrique =
        std::function<std::shared_ptr<Session>(const asio::any_io_executor&, const GroupeContexteSortie&)>;

    const IdentifiantEnceinte& id() const noexcept override { return id_; }
    const std::string& nom() const noexcept override { return nom_; }
    AudioEncodage encodage() const noexcept override { return encodage_; }
    bool piloteVolume() const noexcept override { return role_ != GroupeRole::membreDePaire; }
    GroupeRole role() const noexcept { return role_; }

    asio::awaitable<void> ouvre(GroupeContexteSortie contexte) override;
    void recois(const AudioBloc& bloc) noexcept override;
    asio::awaitable<void> vide() override;
    asio::awaitable<void> reprend() override;
    asio::awaitable<void> regleVolume(double niveau) override;
    asio::awaitable<void> ferme() override;
    GroupeFluxEtats::Abonnement etats() override;
    asio::awaitable<GroupeBilanSortie> bilan() override;
    // Cuts the session's control connection at once, as a network failure would; nothing without a session.
    asio::awaitable<void> coupeConnexion();

protected:
    GroupeSortieNoyau(IdentifiantEnceinte id, std::string nom, std::string adresse, AudioEncodage encodage,
                      GroupeRole role, Fabrique fabrique);

    // The protocol's name as the report gives it.
    virtual std::string protocole() const = 0;
    // What the protocol adds to a report already filled from its session's report.
    virtual void complete(GroupeBilanSortie& bilan, const Bilan& session) const = 0;
    // Called on the pump task after a block left, with the group's clock.
    virtual void apresEnvoi(const AudioBloc&, const HorlogeCommune&) noexcept {}

    // The session, once there is one.
    std::shared_ptr<Session> session() const;

private:
    // What an opening leaves: the session, the clock its blocks are stamped on, and where its relays run.
    struct Ouverte {
        std::shared_ptr<Session> session;
        std::shared_ptr<const HorlogeCommune> horloge;
        asio::any_io_executor executeur;
    };
    enum class Etape { neuve, fermeeAvant, ouverte };

    std::shared_ptr<const Ouverte> ouverte() const;
    std::shared_ptr<Session> sessionOuEchec() const;
    void journaliseEchec(const std::string& echec) noexcept;

    const IdentifiantEnceinte id_;
    const std::string nom_;
    const std::string adresse_;
    const AudioEncodage encodage_;
    const GroupeRole role_;
    const Fabrique fabrique_;

    mutable std::mutex verrou_;
    Etape etape_ = Etape::neuve;
    std::shared_ptr<const Ouverte> ouverte_;

    // A session that cannot send fails every block, every few milliseconds: the first failure is logged,
    // then at most one record a second, counting the ones left out; the count of a burst's last failures is
    // said at the end of its second, or when the output goes. Set at opening, on the session's executor:
    // there is no failure before.
    std::mutex verrouJournal_;
    std::optional<Auralin::LimiteurJournal> limiteur_;
};

} // namespace AuralinAirPlay
