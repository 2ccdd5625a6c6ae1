/*
 * Runs one device's output whichever session type it wraps. Opening stores the session, its clock
 * and its executor in one constant record; later operations copy the pointer to it under a short
 * lock, then work with the lock released. A block goes from recois to the session, then to a
 * rate-limited log line if it failed, or to apresEnvoi if it left. States and reports are
 * translated into the group's terms when asked for. An output closed while still new can no longer
 * be opened.
 */
#include "airplay/Groupe/GroupeSortieNoyau.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Commun/Volume.hpp"
#include "airplay/Groupe/GroupeVolume.hpp"
#include "airplay/Raop/RaopBilan.hpp"
#include "airplay/Session/SessionBilan.hpp"

#include "fondation/Tache.hpp"

#include <asio/this_coro.hpp>

#include <chrono>
#include <optional>
#include <utility>

namespace AuralinAirPlay {

namespace {

using namespace std::chrono_literals;

// Maps by case name, so both session state types must name these six cases. A value outside them
// is given as fermee.
template <typename Etat> GroupeEtatSortie versSortie(const Etat& etat) {
    using Cas = typename Etat::Cas;
    switch (etat.cas()) {
    case Cas::fermee: return GroupeEtatSortie::fermee();
    case Cas::ouverture: return GroupeEtatSortie::ouverture();
    case Cas::lecture: return GroupeEtatSortie::lecture();
    case Cas::pause: return GroupeEtatSortie::pause();
    case Cas::fermeture: return GroupeEtatSortie::fermeture();
    case Cas::erreur: return GroupeEtatSortie::erreur(*etat.erreur());
    }
    return GroupeEtatSortie::fermee();
}

// "NOM 200", "NOM fait" or "NOM échec (sentence)": a status wins over an error.
template <typename Etape> std::string ligne(const Etape& etape) {
    if (etape.statut) return etape.nom + " " + std::to_string(*etape.statut);
    if (!etape.erreur) return etape.nom + " fait";
    return etape.nom + " échec (" + etape.erreur->description() + ")";
}

// Milliseconds, halves away from zero.
std::int64_t millisecondes(Auralin::Duree duree) {
    const auto ns = duree.count();
    // 1,499,999 ns gives 1 and 1,500,000 gives 2. Negatives are flipped before rounding:
    // -1,500,000 gives -2, where adding 500,000 directly would give -1.
    return ns >= 0 ? (ns + 500'000) / 1'000'000 : -((-ns + 500'000) / 1'000'000);
}

// The wall-clock time of a monotonic instant: now on the wall clock, less the time elapsed since.
std::optional<double> epoch(const std::optional<Auralin::Instant>& instant) {
    if (!instant) return std::nullopt;
    // With the wall clock at 1000.0 s and 2.5 s elapsed, the result is 997.5. It is recomputed at
    // each report, so adjusting the wall clock between two reports shifts the time given for the
    // same instant.
    const std::chrono::duration<double> mur = std::chrono::system_clock::now().time_since_epoch();
    const std::chrono::duration<double> ecoule = Auralin::HorlogeContinue::now() - *instant;
    return mur.count() - ecoule.count();
}

// A decibel value the conversion refuses becomes no level, so it cannot make the whole report
// fail.
std::optional<double> niveau(const std::optional<double>& decibels) {
    if (!decibels) return std::nullopt;
    try {
        return GroupeVolume::niveau(*decibels);
    } catch (const ErreurAirPlay&) {
        return std::nullopt;
    }
}

// The fields both sessions' reports carry under the same names.
template <typename Bilan> void remplis(GroupeBilanSortie& r, const Bilan& b) {
    r.etat = versSortie(b.etat);
    r.etapes.clear();
    // Stays true when there are no steps; a single failed one turns it false for good.
    r.etapesReussies = true;
    for (const auto& etape : b.etapes) {
        r.etapes.push_back(ligne(etape));
        r.etapesReussies = r.etapesReussies && etape.reussie();
    }
    r.paquets = b.audio.envoyes;
    r.paquetsSilence = b.audio.silences;
    r.paquetsNonPartis = b.audio.nonPartis;
    r.erreursEnvoi = b.audio.erreursEnvoi;
    r.blocsIgnores = b.audio.ignores;
    r.demandesDeTemps = b.demandesDeTemps;
    r.derniereDemandeDeTemps = b.derniereDemandeDeTemps;
    r.demandesRetransmission = b.controle.demandes;
    r.paquetsRenvoyes = b.controle.paquetsRenvoyes;
    r.paquetsAbsents = b.controle.paquetsAbsents;
    r.maintiensEnEchec = b.maintiensEnEchec;
    r.ecartMaxMs = millisecondes(b.audio.ecartMax);
    r.premierEnvoiEpoch = epoch(b.audio.premierEnvoi);
    r.dernierEnvoiEpoch = epoch(b.audio.dernierEnvoi);
    r.volumeOrigineDecibels = b.volumeOrigineDecibels;
    r.volumeRegleDecibels = b.volumeRegleDecibels;
    // The volume set wins over the original one; with neither, the level stays empty.
    r.volume = niveau(b.volumeRegleDecibels ? b.volumeRegleDecibels : b.volumeOrigineDecibels);
    if (b.volumeFinal) {
        r.volumeFinal = b.volumeFinal->description();
        r.volumeRendu = b.volumeFinal->rendu();
    }
    r.libere = b.teardownAcquitte;
    // Read from the translated state, which must therefore be filled first.
    r.erreur = r.etat.erreur();
}

// One reader's relay from the session's states to the output's: cancelled when the reader leaves, which
// also ends its subscription to the session.
class Relais {
public:
    // The reader may leave before the task is stored. Whichever of garde and arrete takes the lock
    // second sees what the other left and cancels, so the relay is stopped in both orders. The
    // cancelling itself happens outside the lock.
    void garde(Auralin::Tache<void> tache) {
        bool arrete = false;
        {
            std::lock_guard verrou(verrou_);
            tache_ = tache;
            arrete = arrete_;
        }
        if (arrete) tache.annule();
    }
    void arrete() {
        Auralin::Tache<void> tache;
        {
            std::lock_guard verrou(verrou_);
            arrete_ = true;
            tache = tache_;
        }
        if (tache.valide()) tache.annule();
    }

private:
    std::mutex verrou_;
    Auralin::Tache<void> tache_;
    bool arrete_ = false;
};

// Both parameters are held by value, since the coroutine outlives the call to etats that starts
// it.
template <typename Etat>
asio::awaitable<void> relaie(typename Auralin::Flux<Etat>::Abonnement source, std::shared_ptr<GroupeFluxEtats> cible) {
    while (auto etat = co_await source.prochain()) cible->publie(versSortie(*etat));
    cible->termine();
}

} // namespace

template <typename Etat, typename Bilan>
GroupeSortieNoyau<Etat, Bilan>::GroupeSortieNoyau(IdentifiantEnceinte id, std::string nom, std::string adresse,
                                                  AudioEncodage encodage, GroupeRole role, Fabrique fabrique)
    : id_(std::move(id)), nom_(std::move(nom)), adresse_(std::move(adresse)), encodage_(encodage), role_(role),
      fabrique_(std::move(fabrique)) {}

// The returned reference keeps the session, clock and executor alive after the lock is released.
template <typename Etat, typename Bilan>
std::shared_ptr<const typename GroupeSortieNoyau<Etat, Bilan>::Ouverte> GroupeSortieNoyau<Etat, Bilan>::ouverte() const {
    std::lock_guard verrou(verrou_);
    return ouverte_;
}

template <typename Etat, typename Bilan>
std::shared_ptr<typename GroupeSortieNoyau<Etat, Bilan>::Session> GroupeSortieNoyau<Etat, Bilan>::session() const {
    const auto o = ouverte();
    return o ? o->session : nullptr;
}

template <typename Etat, typename Bilan>
std::shared_ptr<typename GroupeSortieNoyau<Etat, Bilan>::Session> GroupeSortieNoyau<Etat, Bilan>::sessionOuEchec() const {
    auto s = session();
    if (!s) throw ErreurAirPlay::etatInvalide("sortie pas ouverte");
    return s;
}

template <typename Etat, typename Bilan>
asio::awaitable<void> GroupeSortieNoyau<Etat, Bilan>::ouvre(GroupeContexteSortie contexte) {
    const auto executeur = co_await asio::this_coro::executor;
    // Made before the step is checked, so that the factory runs outside the lock; if the opening
    // is refused below, this session is dropped without being opened.
    auto session = fabrique_(executeur, contexte);
    {
        std::lock_guard verrou(verrou_);
        if (etape_ == Etape::fermeeAvant) throw ErreurAirPlay::annulee();
        if (etape_ == Etape::ouverte) throw ErreurAirPlay::etatInvalide("sortie déjà ouverte");
        // Set before the session's own opening is awaited: even if that fails, a second call is
        // refused.
        etape_ = Etape::ouverte;
        {
            // Before the session is seen: its first failure must find the limiter.
            std::lock_guard verrouJournal(verrouJournal_);
            // Captures a copy of the name rather than the output, so the callback does not depend
            // on the output's lifetime.
            limiteur_.emplace(1s, executeur, [nom = nom_](std::int64_t omis) {
                Journal::info("audio",
                              [&] { return nom + " : envois en échec : " + Auralin::LimiteurJournal::texteOmis(omis); });
            });
        }
        // From here recois, ferme and the others reach the session, even while its opening is
        // still under way.
        ouverte_ = std::make_shared<const Ouverte>(Ouverte{session, contexte.horloge, executeur});
    }
    std::optional<double> volumeDecibels;
    // Left empty for an output that takes no volume orders or a context without a volume.
    if (piloteVolume() && contexte.volume) volumeDecibels = ConversionVolume::decibels(*contexte.volume);
    co_await session->ouvre(volumeDecibels);
}

template <typename Etat, typename Bilan> void GroupeSortieNoyau<Etat, Bilan>::recois(const AudioBloc& bloc) noexcept {
    const auto o = ouverte();
    // Blocks that come before the opening are dropped without a trace.
    if (!o) return;
    const auto envoi = o->session->envoie(bloc);
    if (envoi.echec) journaliseEchec(*envoi.echec);
    if (envoi.parti) apresEnvoi(bloc, *o->horloge);
}

template <typename Etat, typename Bilan>
void GroupeSortieNoyau<Etat, Bilan>::journaliseEchec(const std::string& echec) noexcept {
    std::optional<std::int64_t> omis;
    {
        std::lock_guard verrou(verrouJournal_);
        // No value means this line is held back; otherwise it is the number of lines omitted,
        // added to the text below. The lock covers only this decision, not the writing.
        if (limiteur_) omis = limiteur_->autorise(Auralin::HorlogeContinue::now());
    }
    if (omis) Journal::info("audio", [&] { return nom_ + " : " + echec + Auralin::LimiteurJournal::suffixe(*omis); });
}

template <typename Etat, typename Bilan> asio::awaitable<void> GroupeSortieNoyau<Etat, Bilan>::vide() {
    const auto s = sessionOuEchec();
    co_await s->pause();
}

template <typename Etat, typename Bilan> asio::awaitable<void> GroupeSortieNoyau<Etat, Bilan>::reprend() {
    const auto s = sessionOuEchec();
    co_await s->reprend();
}

template <typename Etat, typename Bilan>
asio::awaitable<void> GroupeSortieNoyau<Etat, Bilan>::regleVolume(double niveau) {
    // Checked first, so an output without volume orders returns quietly even when it is not open,
    // instead of throwing.
    if (!piloteVolume()) co_return;
    const double decibels = GroupeVolume::decibels(niveau);
    const auto s = sessionOuEchec();
    co_await s->regleVolume(decibels);
}

template <typename Etat, typename Bilan> asio::awaitable<void> GroupeSortieNoyau<Etat, Bilan>::ferme() {
    std::shared_ptr<Session> s;
    {
        std::lock_guard verrou(verrou_);
        // Makes a later ouvre throw annulee. An output already open keeps its step and its record,
        // so bilan can still question the session after the close.
        if (etape_ == Etape::neuve) etape_ = Etape::fermeeAvant;
        if (ouverte_) s = ouverte_->session;
    }
    if (s) co_await s->ferme();
}

template <typename Etat, typename Bilan> asio::awaitable<void> GroupeSortieNoyau<Etat, Bilan>::coupeConnexion() {
    if (const auto s = session()) co_await s->coupeConnexion();
}

template <typename Etat, typename Bilan> GroupeFluxEtats::Abonnement GroupeSortieNoyau<Etat, Bilan>::etats() {
    const auto o = ouverte();
    if (!o) {
        GroupeFluxEtats fermee;
        fermee.termine();
        return fermee.abonne();
    }
    // Starts without a state, so the reader's first value comes from the session rather than from
    // a default.
    auto cible = std::make_shared<GroupeFluxEtats>(GroupeFluxEtats::SansEtat{});
    auto relais = std::make_shared<Relais>();
    // Subscribed before the relay is launched, so that nothing it publishes precedes the reader.
    auto abonnement = cible->abonne([relais] { relais->arrete(); });
    relais->garde(Auralin::lance(o->executeur, relaie<Etat>(o->session->etats(), cible)));
    return abonnement;
}

template <typename Etat, typename Bilan> asio::awaitable<GroupeBilanSortie> GroupeSortieNoyau<Etat, Bilan>::bilan() {
    GroupeBilanSortie rapport(nom_, adresse_, role_, GroupeEtatSortie::fermee(), {}, true);
    rapport.protocole = protocole();
    // Without a session the report leaves as built above: closed, with no steps.
    if (const auto s = session()) {
        const Bilan b = co_await s->bilan();
        remplis(rapport, b);
        // Runs after the common fields are filled, to add those of the protocol.
        complete(rapport, b);
    }
    co_return rapport;
}

// The member templates are defined in this source file, so other files can link only against the
// pairs instantiated here; a further session type needs its own line.
template class GroupeSortieNoyau<SessionEtat, SessionBilan>;
template class GroupeSortieNoyau<RaopEtat, RaopBilan>;

} // namespace AuralinAirPlay
