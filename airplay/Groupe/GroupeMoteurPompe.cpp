// The pump loop: input from the ring to blocks to every output, on the group's timeline.

#include "airplay/Groupe/GroupeMoteur.hpp"
#include "airplay/Groupe/GroupeAvanceEntree.hpp"
#include "airplay/Groupe/GroupeReechantillonneur.hpp"
#include "airplay/Groupe/GroupeReleves.hpp"

#include "airplay/Commun/Journal.hpp"

#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"

#include <asio/this_coro.hpp>

#include <chrono>
#include <cmath>

namespace AuralinAirPlay {

using namespace std::chrono_literals;
using Auralin::texteEntier;

namespace {

constexpr auto attenteAudio = 250ms;      // longest wait for the first audio after a start
constexpr auto retardSilence = 60ms;      // how overdue the next block must be before silence may replace it
constexpr auto attenteEntree = 2ms;       // poll while the input of a block already due is missing
constexpr auto attenteEnRetard = 10ms;    // then, past retardSilence, while the input still comes
constexpr auto attenteEchec = 10ms;       // after a producer failure
constexpr auto journalAuPlusTot = 5s;     // least interval between two counter logs, when something changed
constexpr auto journalAuPlusTard = 60s;   // greatest interval between two counter logs

Auralin::Instant maintenant() { return Auralin::HorlogeContinue::now(); }

} // namespace

asio::awaitable<void> GroupeMoteur::pompeEnBoucle() {
    if (!pompe_ || !format_) co_return;
    GroupePompe& pompe = *pompe_; // outlives the task: it is cleared only after the task's end
    const double frequence = format_->frequence;
    const auto tailleBloc = std::max<std::int64_t>(1, std::llround(frequence * 352 / HorlogeCommune::frequence));
    const auto seuilRetard = static_cast<std::int64_t>(frequence * 0.25);
    const auto fenetre = HorlogeCommune::duree(horloge_->latence());
    const auto echeancePremierAudio = debutEnvoi_.value_or(maintenant()) + attenteAudio;
    const auto livraison = [this](AudioEncodage encodage, const AudioBloc& bloc) { distribue(encodage, bloc); };
    bool calee = false;
    GroupeAvanceEntree avance(frequence, tailleBloc, seuilRetard);
    GroupeReechantillonneur reechantillonneur(format_->canaux, tailleBloc);
    // Every wait of the loop on one timer: it sleeps about once per block.
    Auralin::Minuterie minuterie(co_await asio::this_coro::executor);

    // The task's cancellation state, read once: a check per turn then costs no coroutine call.
    const auto annulation = co_await asio::this_coro::cancellation_state;
    while (annulation.cancelled() == asio::cancellation_type::none) {
        if (enPause_) {
            tampon_->saute(tampon_->disponibles());
            // Nothing leaves until the resume, and the ring discards meanwhile: sleep until the resume wakes
            // the pump, or the stop cancels it.
            repriseAttendue_ = std::make_shared<Auralin::RepriseUnique<bool>>();
            co_await repriseAttendue_->attends(false);
            repriseAttendue_.reset();
            continue;
        }
        if (!calee) {
            if (tampon_->imagesEcrites() == 0 && maintenant() < echeancePremierAudio) {
                co_await Auralin::dorsJusqua(minuterie, maintenant() + attenteEntree);
                continue;
            }
            aCaler_ = false;
            avance.observe(tampon_->derniereEcriture());
            // The unread input stays and is sent first.
            pompe.cale(avance.marge(tampon_->disponibles(), imagesChargees()));
            calee = true;
        }
        if (aCaler_) {
            aCaler_ = false;
            tampon_->saute(tampon_->disponibles());
            abandonneReserve(reechantillonneur);
            pompe.cale(avance.marge(0, imagesChargees()));
        }
        const auto ecart = maintenant() - horloge_->instantEnvoi(pompe.producteur().prochainHorodatage());
        if (ecart > fenetre || ecart < -fenetre) {
            abandonneReserve(reechantillonneur);
            recale(pompe, ecart, avance.marge(0, imagesChargees()));
            continue;
        }
        // Input that blocks already due are waiting for is no backlog: a server that stalled while they
        // waited hands over at once what it held back.
        const auto dues = ecart > Auralin::Duree::zero()
                              ? static_cast<std::int64_t>(std::chrono::duration<double>(ecart).count() * frequence)
                              : std::int64_t{0};
        if (const auto nonLues = tampon_->disponibles(); nonLues > seuilRetard + dues) {
            const auto sautees = nonLues - dues - avance.gardeesALaCoupe();
            tampon_->saute(sautees);
            compteurs_.imagesSautees += sautees;
            avance.rupture();
        }
        avance.observe(tampon_->derniereEcriture());
        avance.releve(imagesChargees(), tampon_->disponibles(), tampon_->imagesEcrites());
        if (const auto reveil = chargeBloc(pompe, tailleBloc, avance, reechantillonneur)) {
            co_await Auralin::dorsJusqua(minuterie, *reveil);
            continue;
        }
        co_await pompe.ecouleParEncodage(livraison);
        journaliseCompteurs();
    }
}

// One block of input, or of silence in place of input that stopped coming or comes too late; else the instant
// at which to look again.
std::optional<Auralin::Instant> GroupeMoteur::chargeBloc(GroupePompe& pompe, std::int64_t tailleBloc,
                                                         GroupeAvanceEntree& avance,
                                                         GroupeReechantillonneur& reechantillonneur) {
    const auto present = maintenant();
    const auto envoi = horloge_->instantEnvoi(pompe.producteur().prochainHorodatage(), present);
    if (avance.attendLaReprise()) {
        // Input that had stopped starts again as at a start: silence goes on at its instants until the
        // timeline stands behind the input's first run.
        const auto reprise = avance.reprise(tampon_->disponibles());
        if (!reprise || envoi < *reprise)
            return present < envoi ? std::optional(envoi) : chargeSilence(pompe, tailleBloc, avance);
        avance.reprend(envoi, imagesChargees());
    }
    // At the ratio that follows the input's pace, if the pump follows it.
    const auto possibles =
        reechantillonneur.imagesPossibles(tailleBloc, tampon_->disponibles(), avance.ecartAllure());
    // Once the block is due, what input there is goes in at once: it may be all that the block lacks.
    if (possibles == tailleBloc || (possibles > 0 && present >= envoi))
        return apresChargement(chargeEntree(pompe, possibles, avance, reechantillonneur), avance);
    // The capture's runs match no block, so the input of the next one is often not whole right after the last
    // left. Looking again only when that block is due keeps the thread to about one wake-up per block; past
    // its instant the input is late and is looked for every 2 ms.
    if (present < envoi) return envoi;
    if (present <= envoi + retardSilence) return present + attenteEntree;
    // Input that still comes, later than the timeline (PipeWire drops a graph cycle of what the capture sink
    // plays whenever its graph's quantum changes, and the runs then come that much later for good), is waited
    // for rather than replaced with silence: a block sent late still plays at its instant, as long as it
    // reaches the receivers well within their latency, while silence is a gap in the music. The following of
    // the input's pace then stands the timeline back behind it. The next run is looked for when it should
    // come, then every 10 ms: the block is late anyway, and each look is a wake-up.
    if (avance.entreeVient()) {
        if (present <= envoi + HorlogeCommune::duree(horloge_->latence()) / 2)
            return std::max(avance.runAttendue(), present + attenteEnRetard);
        // Still on its way, but so late that the block would not reach the receivers in time: one block of
        // silence in its place, the input going on after it as it comes.
        avance.rupture();
    } else {
        avance.silence();
    }
    return chargeSilence(pompe, tailleBloc, avance);
}

// A block of silence in place of input; the ring is not touched: the silence only moves the producers'
// timestamps on.
std::optional<Auralin::Instant> GroupeMoteur::chargeSilence(GroupePompe& pompe, std::int64_t tailleBloc,
                                                            GroupeAvanceEntree& avance) {
    const auto echec = pompe.chargeSilence(tailleBloc);
    if (!echec) {
        ++compteurs_.blocsDeSilence;
        compteurs_.imagesDeSilence += tailleBloc;
    }
    return apresChargement(echec, avance);
}

// Nothing to wait for once a block was loaded; after a producer's failure, a look again a little later.
std::optional<Auralin::Instant> GroupeMoteur::apresChargement(const EchecAudio& echec, GroupeAvanceEntree& avance) {
    if (!echec) return std::nullopt;
    ++compteurs_.erreurs;
    compteurs_.derniereErreur = *echec;
    avance.rupture();
    return maintenant() + attenteEchec;
}

// `images` frames of output, read from the input at the pace the pump follows.
EchecAudio GroupeMoteur::chargeEntree(GroupePompe& pompe, std::int64_t images, GroupeAvanceEntree& avance,
                                      GroupeReechantillonneur& reechantillonneur) {
    const auto bloc = reechantillonneur.produis(*tampon_, images, avance.ecartAllure());
    avance.charge(images, bloc.consommees, reechantillonneur.aligne());
    auto echec = pompe.charge(bloc.donnees, images);
    if (!echec) {
        compteurs_.imagesLues += bloc.lues;
        compteurs_.imagesAjoutees += std::max<std::int64_t>(images - bloc.consommees, 0);
        compteurs_.imagesRetirees += std::max<std::int64_t>(bloc.consommees - images, 0);
    }
    return echec;
}

// What the producers took since the start, in input frames (input, silence and added frames, less the
// removed), with the input the resampler holds ahead of its point.
std::int64_t GroupeMoteur::imagesChargees() const noexcept {
    return compteurs_.imagesLues + compteurs_.imagesDeSilence + compteurs_.imagesAjoutees -
           compteurs_.imagesRetirees;
}

// The timeline is set again and the input before it is dropped: so is what the resampler read ahead.
void GroupeMoteur::abandonneReserve(GroupeReechantillonneur& reechantillonneur) noexcept {
    const auto abandonnees = reechantillonneur.vide();
    compteurs_.imagesLues -= abandonnees;
    compteurs_.imagesSautees += abandonnees;
}

// The timeline drifted beyond the latency: start it again from now rather than fill the gap with silence.
void GroupeMoteur::recale(GroupePompe& pompe, Auralin::Duree ecart, Auralin::Duree marge) {
    const auto nonLues = tampon_->disponibles();
    tampon_->saute(nonLues);
    compteurs_.imagesSautees += nonLues;
    pompe.cale(marge);
    ++compteurs_.recalages;
    const auto millisecondes = std::chrono::duration_cast<std::chrono::milliseconds>(ecart < ecart.zero() ? -ecart : ecart);
    Journal::info("groupe", std::string("pompe : prochain bloc ") + (ecart > ecart.zero() ? "en retard" : "en avance") +
                                " de " + texteEntier(millisecondes.count()) +
                                " ms, au-delà de la latence : recalée sur la ligne de temps sans rattraper en silence "
                                "(recalage n°" +
                                texteEntier(compteurs_.recalages) + ")");
}

void GroupeMoteur::distribue(AudioEncodage encodage, const AudioBloc& bloc) const {
    for (const auto& sortie : distribution_)
        if (sortie->encodage() == encodage) sortie->recois(bloc);
}

// Once a minute, or after 5 s when silences, skips or losses changed since the last line.
void GroupeMoteur::journaliseCompteurs() {
    const auto present = maintenant();
    const auto ecoule = present - dernierJournal_;
    const std::tuple releve{compteurs_.blocsDeSilence, compteurs_.imagesSautees, tampon_->imagesPerdues()};
    if (ecoule < journalAuPlusTard && (releve == dernierReleve_ || ecoule < journalAuPlusTot)) return;

    const auto c = releveCompteursPompe(compteurs_, pompe_.get(), debutEnvoi_, *tampon_);
    const double frequence = c.format ? c.format->frequence : HorlogeCommune::frequence;
    const auto hausse = [&](std::int64_t maintenant, std::int64_t avant) { return texteEntier(maintenant - avant); };
    Journal::info(
        "groupe",
        "pompe : " + texteEntier(std::chrono::duration_cast<std::chrono::seconds>(c.depuisDemarre).count()) +
            " s depuis le démarrage, " + texteEntier(c.imagesEcrites) + " images écrites, " +
            texteEntier(c.imagesLues) + " envoyées, " +
            Auralin::texteFixe(static_cast<double>(c.imagesEnAttente) / frequence * 1000, 0, 1) +
            " ms en attente ; silences insérés " + texteEntier(c.blocsDeSilence) + " (+" +
            hausse(std::get<0>(releve), std::get<0>(dernierReleve_)) + "), images sautées " +
            texteEntier(c.imagesSautees) + " (+" + hausse(std::get<1>(releve), std::get<1>(dernierReleve_)) +
            "), perdues " + texteEntier(c.imagesPerdues) + " (+" +
            hausse(std::get<2>(releve), std::get<2>(dernierReleve_)) + "), blocs partis en retard " +
            texteEntier(c.blocsEnRetard) + " (silences insérés compris), recalages " + texteEntier(c.recalages));
    dernierJournal_ = present;
    dernierReleve_ = releve;
}

asio::awaitable<void> GroupeMoteur::arretePompe() {
    if (!tachePompe_.valide()) co_return;
    tachePompe_.annule();
    co_await tachePompe_.resultat();
    tachePompe_ = {};
    reportePompe(compteurs_, pompe_.get(), debutEnvoi_);
    debutEnvoi_.reset();
    pompe_.reset();
}

} // namespace AuralinAirPlay
