// The state's construction, its launch and the broadcast need it hands the coordinator.

#include "app/Etat/Etat.hpp"

#include "fondation/Caracteres.hpp"

#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace Auralin {

namespace {

// Keeps an overlong stored value from filling the log line that reports it.
constexpr std::size_t longueurSourceIgnoree = 80;

} // namespace

// A speaker in error counts as off, so a failed room alone does not ask for a broadcast.
Etat::Activite Etat::activite(const AuralinAirPlay::EtatEnceinte& etat) noexcept {
    using Cas = AuralinAirPlay::EtatEnceinte::Cas;
    switch (etat.cas()) {
    case Cas::allumee: return Activite::allumee;
    case Cas::connexion: return Activite::connexion;
    case Cas::erreur:
    case Cas::eteinte: break;
    }
    return Activite::eteinte;
}

std::shared_ptr<Etat> Etat::cree(asio::any_io_executor principal, std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi,
                                 std::shared_ptr<Preferences> preferences, LisStatistiques statistiques,
                                 Journal journal, PlateformeEtat plateforme) {
    // `make_shared` needs a public constructor; the private `Cle` keeps outside code from calling
    // it directly.
    auto etat = std::make_shared<Etat>(Cle{}, std::move(principal), std::move(envoi), std::move(preferences),
                                       std::move(statistiques), std::move(journal), std::move(plateforme));
    // These steps wait until the shared pointer exists: `weak_from_this` gives an empty pointer
    // inside the constructor, and the callbacks would then never reach the state.
    etat->lisSourceDesPreferences();
    etat->installeRappels();
    return etat;
}

// The coordinator is built from the members, not from the parameters, which have been moved from
// by then. This relies on `diffusion_` being declared after the executor, sender, settings,
// journal and platform fields. The launch instant is taken here, not in `lance`.
Etat::Etat(Cle, asio::any_io_executor principal, std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi,
           std::shared_ptr<Preferences> preferences, LisStatistiques statistiques, Journal journal,
           PlateformeEtat plateforme)
    : principal_(std::move(principal)), envoi_(std::move(envoi)), preferences_(std::move(preferences)),
      lisStatistiques_(std::move(statistiques)), journal_(std::move(journal)), plateforme_(std::move(plateforme)),
      diffusion_(Diffusion::nouvelle(principal_, envoi_, preferences_->captureAccordee(), journal_,
                                     plateforme_.diffusion)),
      moi_(static_cast<std::int32_t>(::getpid())), lancement_(HorlogeContinue::now()) {}

// Nothing stored leaves the automatic mode and no source. A followed app sets both the mode and
// the source, so the two agree from the start. Any other value is only logged: the mode stays
// automatic and the stored value is left as it is.
void Etat::lisSourceDesPreferences() {
    const auto stockee = preferences_->source();
    if (!stockee) return;
    if (const auto app = appSuivieDe(*stockee)) {
        modeSource.regle(ModeSource::forcee(SourceCapture::app(*app)));
        source.regle(SourceCapture::app(*app));
        return;
    }
    std::string connues;
    for (const auto app : toutesLesApps) {
        if (!connues.empty()) connues += ", ";
        connues += bundle(app);
    }
    note("source des préférences ignorée : « " + std::string(premiersCaracteres(*stockee, longueurSourceIgnoree)) +
         " » n'est pas une app suivie (" + connues + ") ; mode automatique");
}

// The state owns the coordinator, so a strong pointer in these callbacks would make a cycle and
// neither would be freed. Each callback locks for the length of one call.
void Etat::installeRappels() {
    const std::weak_ptr<Etat> faible = weak_from_this();
    diffusion_->besoin = [faible] {
        const auto etat = faible.lock();
        // With the state gone the coordinator still gets an answer: nothing is needed.
        return etat ? etat->besoinDiffusion() : BesoinDiffusion::rien();
    };
    diffusion_->surSourceCapturee = [faible] {
        if (const auto etat = faible.lock()) etat->alignEnEcoute();
    };
    diffusion_->surCaptureAccordee = [faible] {
        // Written once: a grant already stored is not stored again.
        const auto etat = faible.lock();
        if (etat && !etat->preferences_->captureAccordee()) etat->preferences_->noteCaptureAccordee();
    };
}

// Needs a state already held by a shared pointer, since the steps take weak pointers to it. A
// second call would start a second set of stream readers beside the first.
void Etat::lance() {
    lanceLecteurs();
    lanceSurveillanceProcessus();
    const auto& mode = modeSource();
    // `sourceForcee()` is dereferenced only when the mode is not automatic. An automatic start
    // with two retained rooms logs "état : source automatique, 2 pièce(s) allumée(s) en dernier".
    const std::string libelleMode = mode.estAutomatique()
                                        ? std::string("automatique")
                                        : "forcée « " + mode.sourceForcee()->libelle() + " »";
    note("état : source " + libelleMode + ", " + std::to_string(preferences_->dernieresPieces().size()) +
         " pièce(s) allumée(s) en dernier");
    repriseAuLancement();
    lanceBoucleSilence();
    lanceOuverture();
    lanceEnEcoute();
    lanceStatistiques();
    lanceTouches();
    surveilleReseauLocal();
}

void Etat::lanceLecteurs() {
    // Each element is handled with the state held; between elements it is held weakly, so that a state
    // dropped by its owner does not live on through the sender's streams.
    const std::weak_ptr<Etat> faible = weak_from_this();
    // Qualified because the member `lance` hides the free function. The subscription is taken
    // while the lambda is built, before the task first runs, so it does not depend on when the
    // executor gets to it.
    Auralin::lance(principal_, [faible, abonnement = envoi_->enceintesVues()]() mutable -> asio::awaitable<void> {
        // An ended stream gives an empty value, which ends the task. `etat` is local to the turn,
        // so the strong hold is released before the next wait.
        while (auto enceintes = co_await abonnement.prochain()) {
            const auto etat = faible.lock();
            if (!etat) co_return;
            etat->recoisEnceintes(std::move(*enceintes));
        }
    });
    Auralin::lance(principal_,
                   [faible, abonnement = envoi_->recepteursAirPlay1Seul()]() mutable -> asio::awaitable<void> {
                       while (auto noms = co_await abonnement.prochain()) {
                           const auto etat = faible.lock();
                           if (!etat) co_return;
                           // Written whole, so a list equal to the previous one notifies nobody.
                           etat->recepteursAirPlay1Seul.regle(std::move(*noms));
                       }
                   });
    Auralin::lance(principal_, [faible, abonnement = envoi_->etatsEnceintes()]() mutable -> asio::awaitable<void> {
        while (auto etats = co_await abonnement.prochain()) {
            const auto etat = faible.lock();
            if (!etat) co_return;
            etat->recoisEtats(std::move(*etats));
        }
    });
}

void Etat::lanceSurveillanceProcessus() {
    // The state owns the watch, hence the weak pointer again; a list or log line arriving after
    // the state is gone is dropped.
    const std::weak_ptr<Etat> faible = weak_from_this();
    // The watch hands each list over on the main executor, in the order it made them.
    surveillance_ = std::make_unique<SurveillanceProcessus>(
        principal_,
        [faible](std::vector<ProcessusAudio> processus) {
            if (const auto etat = faible.lock()) etat->recoisProcessus(std::move(processus));
        },
        plateforme_.etatSon, plateforme_.travailSon,
        [faible](const std::string& ligne) {
            if (const auto etat = faible.lock()) etat->note(ligne);
        });
    surveillance_->demarre();
}

// A fresh snapshot on each call, computed from the published states. With one speaker on, one
// connecting and one in error, both `allumees` and `connexion` are true; with no speaker both stay
// false.
BesoinDiffusion Etat::besoinDiffusion() const {
    BesoinDiffusion besoin;
    besoin.source = source();
    besoin.processus = processus_;
    for (const auto& [id, etat] : etats()) {
        const auto activiteEnceinte = activite(etat);
        // Or-ed with the value so far, so a later speaker that is off cannot clear what an earlier
        // one set.
        besoin.allumees = besoin.allumees || activiteEnceinte == Activite::allumee;
        besoin.connexion = besoin.connexion || activiteEnceinte == Activite::connexion;
    }
    besoin.forcee = captureForcee();
    return besoin;
}

EtatCapture Etat::capture() const {
    // Read first even when empty, which registers the observer on the override: setting one later
    // refreshes the reader.
    if (const auto& factice = captureFactice()) return *factice;
    return diffusion_->capture();
}

std::optional<SourceCapture> Etat::sourceCapturee() const { return diffusion_->sourceCapturee(); }

std::optional<std::string> Etat::cibleCapture() const {
    const auto& capturee = diffusion_->sourceCapturee();
    if (!capturee) return std::nullopt;
    return capturee->libelle();
}

bool Etat::envoiDemarre() const { return diffusion_->envoiDemarre(); }

std::optional<BilanCapture> Etat::dernierBilanCapture() const { return diffusion_->dernierBilanCapture(); }

void Etat::note(const std::string& ligne) const {
    // Calling an empty `std::function` throws, so without a journal the line is dropped.
    if (journal_) journal_(ligne);
}

} // namespace Auralin
