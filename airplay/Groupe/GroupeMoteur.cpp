// The engine's construction, its published snapshot and its read-only views.

#include "airplay/Groupe/GroupeMoteur.hpp"

#include "airplay/Groupe/GroupeReleves.hpp"

#include "fondation/Acteur.hpp"

namespace AuralinAirPlay {

// Builds the engine with its clock, socket and timing server, and answers questions about its
// members, volumes and pump. The public reads enter the strand before touching shared state, and
// hand back copies rather than references to it. The small lookups and `publie` do not switch by
// themselves, so their callers must already be on the strand. Two maps describe a speaker:
// `membres_` holds its phase and outputs, `etats_` what subscribers are told, and `publie` changes
// only the second.
std::shared_ptr<GroupeMoteur> GroupeMoteur::cree(asio::any_io_executor executeur, AudioEncodage encodage,
                                                 std::shared_ptr<GroupeTamponTempsReel> tampon,
                                                 AudioProducteurBlocs::Fabrique producteurs) {
    return std::shared_ptr<GroupeMoteur>(
        new GroupeMoteur(std::move(executeur), encodage, std::move(tampon), std::move(producteurs)));
}

// Members are initialised in the order the class declares them, so the clock and the socket must
// stay declared before the timing server, which is built from both.
GroupeMoteur::GroupeMoteur(asio::any_io_executor executeur, AudioEncodage encodage,
                           std::shared_ptr<GroupeTamponTempsReel> tampon, AudioProducteurBlocs::Fabrique producteurs)
    : executeur_(executeur), strand_(Auralin::nouvelleSerie(executeur)),
      horloge_(std::make_shared<const HorlogeCommune>(HorlogeCommune::latenceParDefaut, 0)),
      socketTemps_(std::make_shared<SocketUDP>(executeur, 0, SocketUDP::Famille::ipv4)),
      serveurTemps_(HorlogeServeurTemps::cree(executeur, socketTemps_, horloge_)), encodage_(encodage),
      tampon_(std::move(tampon)), producteurs_(std::move(producteurs)),
      dernierJournal_(Auralin::HorlogeContinue::now()) {
    serveurTemps_->demarre();
}

// The watchers hold their output and wait on its states: gone with the engine, they must not wait on.
GroupeMoteur::~GroupeMoteur() {
    for (const auto& [id, membre] : membres_)
        for (const auto& veilleur : membre.veilleurs)
            veilleur.annule();
    // The server goes first, so that it is told to stop before the socket it was given closes.
    serveurTemps_->arrete();
    socketTemps_->ferme();
}

// A state replaces the speaker's entry and none removes it; either way the whole map goes out, so
// a subscriber never has to merge changes.
void GroupeMoteur::publie(const IdentifiantEnceinte& id, std::optional<EtatEnceinte> etat) {
    if (etat)
        etats_.insert_or_assign(id, std::move(*etat));
    else
        etats_.erase(id);
    flux_.publie(etats_);
}

// The pointer survives insertions into the map but not the member's removal: look it up again
// after an await.
GroupeMoteur::Membre* GroupeMoteur::membre(const IdentifiantEnceinte& id) {
    const auto trouve = membres_.find(id);
    return trouve == membres_.end() ? nullptr : &trouve->second;
}

// A fallen output leaves its member in phase `allumee`, so this published error is what tells a
// broken speaker from a working one.
std::optional<ErreurAirPlay> GroupeMoteur::erreurPubliee(const IdentifiantEnceinte& id) const {
    const auto trouve = etats_.find(id);
    if (trouve == etats_.end()) return std::nullopt;
    return trouve->second.erreur();
}

// None means that no level was ever asked, which differs from a level of 0: the lighting then
// reads the volume from an output.
std::optional<double> GroupeMoteur::volumeDemande(const IdentifiantEnceinte& id) const {
    const auto trouve = volumes_.find(id);
    if (trouve == volumes_.end()) return std::nullopt;
    return trouve->second;
}

asio::awaitable<std::vector<IdentifiantEnceinte>> GroupeMoteur::enceintesAllumees() {
    // The lambda captures nothing and takes the engine as a parameter: parameters live in the
    // coroutine's frame, while captures would die with the temporary lambda.
    return Auralin::entre(strand_, [](GroupeMoteur& moteur) -> asio::awaitable<std::vector<IdentifiantEnceinte>> {
        std::vector<IdentifiantEnceinte> ids;
        for (const auto& [id, membre] : moteur.membres_)
            if (membre.phase == Phase::allumee) ids.push_back(id);
        co_return ids;
    }(*this));
}

asio::awaitable<bool> GroupeMoteur::estAllumee(IdentifiantEnceinte id) {
    return Auralin::entre(strand_, [](GroupeMoteur& moteur, IdentifiantEnceinte i) -> asio::awaitable<bool> {
        const auto* membre = moteur.membre(i);
        co_return membre != nullptr && membre->phase == Phase::allumee;
    }(*this, std::move(id)));
}

asio::awaitable<GroupeMoteur::Sorties> GroupeMoteur::sorties(IdentifiantEnceinte id) {
    return Auralin::entre(strand_, [](GroupeMoteur& moteur, IdentifiantEnceinte i) -> asio::awaitable<Sorties> {
        const auto* membre = moteur.membre(i);
        // Gives the outputs in whatever phase the member is; the list is empty for an unknown
        // speaker or one still being searched for.
        co_return membre == nullptr ? Sorties{} : membre->sorties;
    }(*this, std::move(id)));
}

namespace {

// Taken on the strand, so that the views see the members of one instant.
GroupeMembresReleves membresReleves(const auto& membres) {
    GroupeMembresReleves releves;
    for (const auto& [id, membre] : membres)
        releves.emplace_back(id, membre.sorties);
    return releves;
}

} // namespace

asio::awaitable<GroupeCompteursPompe> GroupeMoteur::compteursPompe() {
    return Auralin::entre(strand_, [](GroupeMoteur& moteur) -> asio::awaitable<GroupeCompteursPompe> {
        co_return releveCompteursPompe(moteur.compteurs_, moteur.pompe_.get(), moteur.debutEnvoi_,
                                       *moteur.tampon_);
    }(*this));
}

asio::awaitable<std::vector<GroupeBilanSortie>> GroupeMoteur::bilans() {
    return Auralin::entre(strand_, [](GroupeMoteur& moteur) -> asio::awaitable<std::vector<GroupeBilanSortie>> {
        // The member list is copied before the reports are awaited, so a speaker closed meanwhile
        // can leave `membres_` without disturbing the reading.
        co_return co_await releveBilans(moteur.bilansFermes_, membresReleves(moteur.membres_));
    }(*this));
}

asio::awaitable<std::unordered_map<IdentifiantEnceinte, GroupeCompteursEnceinte>> GroupeMoteur::compteursEnceintes() {
    return Auralin::entre(
        strand_,
        [](GroupeMoteur& moteur) -> asio::awaitable<std::unordered_map<IdentifiantEnceinte, GroupeCompteursEnceinte>> {
            co_return co_await releveCompteursEnceintes(membresReleves(moteur.membres_));
        }(*this));
}

asio::awaitable<bool> GroupeMoteur::pompeEnMarche() {
    return Auralin::entre(strand_, [](GroupeMoteur& moteur) -> asio::awaitable<bool> {
        co_return moteur.tachePompe_.valide();
    }(*this));
}

} // namespace AuralinAirPlay
