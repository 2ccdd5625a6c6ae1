// Building a capture for a source's processes: retargeting the running one first, else a new capture, alone
// or beside the running one (the two-capture switch), and its commit.

#include "app/Etat/Diffusion.hpp"

#include "app/Etat/LibellesJournal.hpp"
#include "app/Etat/TexteDuree.hpp"

#include "airplay/Commun/NomJournal.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Nombres.hpp"

#include <algorithm>
#include <chrono>

namespace Auralin {

using namespace std::chrono_literals;

namespace {

// Keeps the order and any duplicates of `cibles`; the comparison in `changeDansLeMemeTap` goes
// through sets, so neither matters there.
std::vector<std::uint32_t> objetsDe(const std::vector<ProcessusAudio>& cibles) {
    std::vector<std::uint32_t> objets;
    objets.reserve(cibles.size());
    for (const auto& cible : cibles)
        objets.push_back(cible.objet);
    return objets;
}

// True for an empty list too, but `reconcilie` never builds a capture without at least one
// process.
bool aucuneNeSort(const std::vector<ProcessusAudio>& cibles) {
    return std::none_of(cibles.begin(), cibles.end(), [](const auto& p) { return p.sortEnCours; });
}

} // namespace

// Runs as part of a job of the chain, called by `reconcilie` with at least one process and objects
// that differ from the running capture's. It ends with a capture committed (by `valide`, or in
// place by `changeDansLeMemeTap`), with a failure recorded by `echoue`, or with nothing committed
// because a stop came first. Since a quit can run its ordered stop beside this job, the state is
// read again after the long waits.
asio::awaitable<void> Diffusion::construisCapture(SourceCapture source, std::vector<ProcessusAudio> cibles) {
    // A copy of the pointer: it keeps the old capture alive across the waits below, even if a quit
    // takes it out of `captureEnCours_` meanwhile.
    const auto ancienne = captureEnCours_;
    // A new capture's processes, or a new source's, are always told; a change of the running capture's
    // processes, which any program can make by connecting under a name of the app's, is rate-limited, with the
    // lines that say it was made.
    const bool memeSource = ancienne && sourceCapturee_() == source;
    // Empty means the limiter holds these lines back; a value means they are written, and is the
    // count of accounts left out before, which goes on the first line only. A new capture or a new
    // source skips the limiter with 0.
    const auto omis = memeSource ? changements_.autorise(HorlogeContinue::now()) : std::optional<std::int64_t>(0);
    if (omis)
        for (const auto& cible : cibles)
            journal_("capture : " +
                     (cible.bundle.empty() ? std::string("processus sans identifiant")
                                           : AuralinAirPlay::Journal::nomBorne(cible.bundle)) +
                     " pid " + texteEntier(cible.pid) + ", sort du son : " + (cible.sortEnCours ? "oui" : "non") +
                     (&cible == &cibles.front() ? LimiteurJournal::suffixe(*omis) : ""));
    const auto objets = objetsDe(cibles);

    // The cheaper way first: the running capture takes the new processes itself. On false it is
    // still in place, and the switch with a second capture follows.
    if (ancienne) {
        const bool retournee = co_await changeDansLeMemeTap(ancienne, source, cibles, omis.has_value());
        if (retournee) co_return;
    }

    auto capture = std::make_shared<Capture>(envoi_, plateforme_.prise ? plateforme_.prise() : nullptr);
    suisRenvois(*capture);
    // Beside a running capture the observed state stays as it is, since the old one is still
    // capturing.
    if (!ancienne) capture_.regle(EtatCapture::preparation());
    journal_("capture : création du tap (le serveur de son peut tarder à répondre)");
    const auto t0 = HorlogeContinue::now();
    const auto preparation = co_await prepare(capture, objets);
    // An empty result means a stop gave up waiting for the creation. The capture is not stopped
    // here: the call may still be blocked in the sound server, and its late answer does the
    // cleaning up.
    if (!preparation) {
        journal_(std::string("capture : création du tap abandonnée (") +
                 (fermee_ ? "fermeture de l'app" : "tout arrêter") +
                 ") ; le tap sera détruit quand le serveur de son rendra la main");
        co_return;
    }
    // Only a failure to create the tap counts as a refusal of the permission, and not even that
    // once a capture has been fed, which proved the right.
    if (const auto* erreur = std::get_if<ErreurCapture>(&*preparation)) {
        co_await arrete(capture);
        if (erreur->cas() == ErreurCapture::Cas::creationTap &&
            autorisationCapture_() != AutorisationCapture::accordee)
            regleAutorisationCapture(AutorisationCapture::refusee);
        echoue(objets, EchecCapture::tap(*erreur), ancienne != nullptr);
        co_return;
    }
    // A created tap ends the waiting states but proves no permission, hence `inconnue` and not
    // `accordee`. An earlier `refusee` is left as it is.
    const auto autorisation = autorisationCapture_();
    if (autorisation == AutorisationCapture::aDemander || autorisation == AutorisationCapture::enAttente)
        regleAutorisationCapture(AutorisationCapture::inconnue);
    journal_("capture : tap prêt en " + libelle(HorlogeContinue::now() - t0) + ", " +
             std::get<std::string>(*preparation));

    // A stop asked for during the creation cannot see this capture, which is not yet in
    // `captureEnCours_`: it has to be stopped here, before the sender is started again for
    // nothing.
    if (fermee_ || arretsEnAttente_ >= 1) {
        co_await arrete(capture);
        journal_(std::string("capture : abandonnée, ") + (fermee_ ? "arrêt de l'app" : "« tout arrêter »") +
                 " en cours");
        co_return;
    }

    const double frequence = capture->frequence();
    const AuralinAirPlay::FormatEntree format{frequence, 2};
    // The sender is kept only if it already runs at this capture's rate in stereo: running at
    // 44100 with a tap at 48000 gives true, and it is started again.
    const bool aDemarrer =
        !envoiDemarre_() || !formatEnvoi_ || formatEnvoi_->frequence != frequence || formatEnvoi_->canaux != 2;

    if (!ancienne) {
        std::string parenthese;
        if (aDemarrer) {
            const auto demarrage = co_await demarreEnvoi(format, capture, objets);
            if (!demarrage) co_return;
            parenthese = "envoi démarré en " + libelle(*demarrage) + ", ";
        }
        const auto t1 = HorlogeContinue::now();
        const auto erreur = co_await lanceLecture(capture);
        if (erreur) {
            co_await arrete(capture);
            echoue(objets, EchecCapture::tap(*erreur), false);
            co_return;
        }
        parenthese += "lecture lancée en " + libelle(HorlogeContinue::now() - t1);
        // With no process playing, the first cycle may be long in coming, so the capture is
        // committed without waiting for it.
        if (aucuneNeSort(cibles)) parenthese += " ; aucune cible ne sort de son : premier cycle attendu sans limite";
        co_await valide(capture, source, cibles, t1, parenthese, std::nullopt);
        co_return;
    }

    // Beside the running capture: the new one reads without writing, the old one is released, then the new
    // one writes. The two never write into the sender together, and the app stays silent here throughout.
    const auto t1 = HorlogeContinue::now();
    const auto erreur = co_await lance(capture, false);
    if (erreur) {
        co_await arrete(capture);
        echoue(objets, EchecCapture::tap(*erreur), true);
        co_return;
    }
    const auto dureeLancement = HorlogeContinue::now() - t1;
    // Waits at most 1 s so that the new capture already reads when the old one goes. Without a
    // cycle by then the switch goes on all the same, and the log says so.
    const auto premierCycle = co_await attendsPremierCycle(capture, 1s);
    // Compared before `valide` records the new source, after which the two would be equal whatever
    // had changed.
    const std::string raison = sourceCapturee_() == source ? "processus de l'app changés" : "source changée";
    const auto t2 = HorlogeContinue::now();
    co_await relacheEnCours(ancienne, "bascule, " + raison);
    const auto t3 = HorlogeContinue::now();
    // The format changes while nobody writes: the old capture is released and the new one's
    // writing is still closed.
    if (aDemarrer) {
        const auto demarrage = co_await demarreEnvoi(format, capture, objets);
        if (!demarrage) co_return;
    }
    capture->ouvreEcriture();
    const auto t4 = HorlogeContinue::now();
    // `t3 - t2` is the release of the old capture; `t4 - t3` is the gap without a writer, and
    // includes the sender's restart when there is one.
    std::string bascule =
        "bascule à deux taps : nouveau tap lancé en " + libelle(dureeLancement) + " et " +
        (premierCycle ? "lu (premier cycle " + texteMillisecondes(*premierCycle) + " ms après) avant l'arrêt de l'ancien"
                      : std::string("PAS ENCORE LU 1 s après son lancement (aucune cible ne sort de son, ou l'app a pu "
                                    "ressortir sur l'ordinateur)")) +
        " ; ancien arrêté en " + texteMillisecondes(t3 - t2) + " ms ; écriture de la nouvelle ouverte " +
        texteMicrosecondes(t4 - t3) + " µs après la fin de l'ancienne" +
        (aDemarrer ? " (envoi redémarré au nouveau format entre les deux)" : "");
    auto parenthese = "lecture lancée en " + libelle(dureeLancement);
    co_await valide(capture, source, cibles, t1, std::move(parenthese), bascule);
}

// The commit: from here the stops and the next reconciliation see this capture.
asio::awaitable<void> Diffusion::valide(std::shared_ptr<Capture> capture, const SourceCapture& source,
                                        const std::vector<ProcessusAudio>& cibles, Instant lancement,
                                        std::string parenthese, std::optional<std::string> bascule) {
    // Both flags are needed: while the ordered stop is still going on, committing is right,
    // because its loop releases whatever it finds in `captureEnCours_`.
    if (fermee_ && arretOrdonneFait_) {
        // The quit's ordered stop ran while this capture was being made: undo what was started.
        co_await envoi_->arrete();
        envoiDemarre_.regle(false);
        formatEnvoi_.reset();
        // The label is passed in because `sourceCapturee_` was never set to this source.
        co_await relache(capture, source.libelle(), "arrêt de l'app déjà fait", std::nullopt, true);
        co_return;
    }
    captureEnCours_ = capture;
    // The totals already told belong to the previous capture and must not be compared with this
    // one's counters.
    notesEnregistrement_ = {};
    objetsCaptes_.clear();
    for (const auto& cible : cibles)
        objetsCaptes_.insert(cible.objet);
    // May call `surSourceCapturee`, so `captureEnCours_` is set before it.
    regleSourceCapturee(source);
    capture_.regle(EtatCapture::active(static_cast<std::int64_t>(cibles.size()), capture->frequence()));
    if (bascule) journal_("capture : " + *bascule);
    journal_("capture : « " + source.libelle() +
             " » muette sur l'ordinateur, son écrit dans l'envoi depuis le fil temps réel (" + parenthese + ")");
    suisPremierCycle(std::move(capture), lancement);
}

// Returns true once the running capture holds exactly the processes asked for and the state says
// so; false leaves the coordinator's fields untouched, for the caller to switch with two taps.
asio::awaitable<bool> Diffusion::changeDansLeMemeTap(std::shared_ptr<Capture> capture, const SourceCapture& source,
                                                     const std::vector<ProcessusAudio>& cibles, bool dit) {
    const auto objets = objetsDe(cibles);
    const auto avant = capture->compteurs();
    const auto t0 = HorlogeContinue::now();
    // The error comes back as a value, so that a refusal is an ordinary outcome here. The lambda
    // owns its copies of the capture and the list for as long as the blocking call lasts.
    auto change = [capture, objets]() -> std::variant<std::vector<std::uint32_t>, ErreurCapture> {
        try {
            return capture->changeProcessus(objets);
        } catch (const ErreurCapture& erreur) {
            return erreur;
        }
    };
    const auto issue = co_await enArrierePlan(std::move(change));
    const auto duree = HorlogeContinue::now() - t0;
    if (const auto* erreur = std::get_if<ErreurCapture>(&issue)) {
        journal_("capture : changement des processus dans le même tap refusé (" + erreur->description() +
                 ") ; bascule à deux taps");
        co_return false;
    }
    const auto& relus = std::get<std::vector<std::uint32_t>>(issue);
    // An accepted change is believed only if the tap reads back the same set. Asked 41 and 57,
    // read 57 and 41: equal. Read 41 alone: 1 read, 2 asked, 1 in common, and the result is false.
    const Objets ensembleRelu(relus.begin(), relus.end());
    const Objets ensembleDemande(objets.begin(), objets.end());
    if (ensembleRelu != ensembleDemande) {
        const auto communs = std::count_if(ensembleRelu.begin(), ensembleRelu.end(),
                                           [&](std::uint32_t objet) { return ensembleDemande.contains(objet); });
        journal_("capture : changement des processus accepté, mais le tap relu ne porte pas les processus demandés (" +
                 texteEntier(static_cast<std::int64_t>(relus.size())) + " relu(s), " +
                 texteEntier(static_cast<std::int64_t>(objets.size())) + " demandé(s), " + texteEntier(communs) +
                 " en commun) ; bascule à deux taps");
        co_return false;
    }
    const std::string raison = sourceCapturee_() == source ? "processus de l'app changés" : "source changée";
    // Taken before `regleSourceCapturee` replaces the source it names.
    const auto ancienLibelle = libelleSourceCapturee();
    // `captureEnCours_` and `notesEnregistrement_` stay: it is the same capture, and its counters
    // go on.
    objetsCaptes_ = ensembleDemande;
    regleSourceCapturee(source);
    capture_.regle(EtatCapture::active(static_cast<std::int64_t>(cibles.size()), capture->frequence()));
    if (!dit) co_return true;
    // The counters run over the capture's whole life, so the differences give the change alone:
    // 1000 calls before and 1012 after are told as 12 cycles.
    const auto apres = capture->compteurs();
    journal_("capture : bascule dans le même tap (" + raison + ", « " + ancienLibelle + " » → « " + source.libelle() +
             " ») en " + texteMillisecondes(duree) +
             " ms, sans second tap ; processus relus sur le tap : les nouveaux ; pendant le réglage : " +
             texteEntier(apres.appels - avant.appels) + " cycles, " +
             texteEntier(apres.imagesPerdues - avant.imagesPerdues) + " images perdues, " +
             texteEntier(apres.imagesEcartees - avant.imagesEcartees) + " écartées");
    journal_("capture : « " + source.libelle() +
             " » muette sur l'ordinateur, son écrit dans l'envoi depuis le fil temps réel (même tap, même lecture)");
    co_return true;
}

} // namespace Auralin
