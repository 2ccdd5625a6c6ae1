/*
 * Turns each reading of the sound server into one ordered list, filling in kept programs that have
 * no connection in that reading. `tire` does this in steps: it drops ended processes, filters out
 * the clients they leave behind, refreshes or keeps programs, then builds the list along `ordre_`.
 * `termine`, called by the pidfd watch, moves a program from `retenus_` to `finis_`, so the next
 * `tire` leaves it out. Both take `garde_`, and the helpers that touch the maps count on it being
 * held.
 */
#include "app/CaptureApp/ListeProcessus.hpp"

#include "app/CaptureApp/IdentiteApp.hpp"
#include "app/CaptureApp/LectureProcessus.hpp"

#include "airplay/Commun/NomJournal.hpp"
#include "fondation/Contient.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Nombres.hpp"
#include "plateforme/FicheProcessus.hpp"
#include "plateforme/ProgrammeSon.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace Auralin {

namespace {

// At most one line a second for the programs let go: a flood of them says its count.
constexpr auto intervalleLaisses = std::chrono::seconds(1);

ProcessusAudio sansSon(ProcessusAudio processus) {
    processus.sortEnCours = false;
    return processus;
}

// `strerrorname_np` is a GNU extension that gives null for a number it does not know; the line
// then shows the bare number.
std::string nomErreur(int erreur) {
    const char* nom = ::strerrorname_np(erreur);
    return nom != nullptr ? nom : "errno " + texteEntier(erreur);
}

} // namespace

// An absent journal becomes one that does nothing, so later calls need no test. `journal_` is
// declared before `limiteurLaisses_`, so it is already set when the limiter's callback copies it.
ListeProcessus::ListeProcessus(asio::any_io_executor executeur, Journal journal)
    : journal_(journal ? std::move(journal) : [](const std::string&) {}),
      limiteurLaisses_(intervalleLaisses, std::move(executeur), [journal = journal_](std::int64_t omis) {
          journal("processus : programmes plus gardés entre leurs connexions : " +
                  LimiteurJournal::texteOmis(omis));
      }) {}

// `fins_` is made after the constructor because its callback needs a weak pointer to an object
// already owned by a `shared_ptr`. The pointer is weak since the list owns `fins_`: a strong one
// would be a cycle.
std::shared_ptr<ListeProcessus> ListeProcessus::nouvelle(asio::any_io_executor executeur, Journal journal) {
    auto liste = std::shared_ptr<ListeProcessus>(new ListeProcessus(executeur, std::move(journal)));
    liste->fins_ = std::make_unique<AuralinPlateforme::FinsProcessus>(
        std::move(executeur), [faible = std::weak_ptr<ListeProcessus>(liste)](std::int32_t pid) {
            if (const auto liste = faible.lock()) liste->termine(pid);
        });
    return liste;
}

void ListeProcessus::quandUnProcessusFinit(std::function<void()> surFin) {
    std::lock_guard verrou(garde_);
    surFin_ = std::move(surFin);
}

std::vector<ProcessusAudio> ListeProcessus::tire(const std::optional<AuralinPlateforme::EtatSon>& etat) {
    // Returns before `lectures_` moves, so a failed reading ages no kept program.
    if (!etat) return {};
    auto presents = processusDepuis(*etat);
    std::lock_guard verrou(garde_);
    ++lectures_;

    // Without its pidfd, a kept process's end is seen here: its pid no longer runs, or runs another process.
    std::vector<std::uint32_t> finisSansPidfd;
    for (const auto& [programme, retenu] : retenus_)
        if (!retenu.parPidfd && !tourneEncore(retenu)) finisSansPidfd.push_back(programme);
    // A second pass, because `oublieFini` erases from `retenus_` and would invalidate the iterator
    // of the loop above.
    for (const auto programme : finisSansPidfd)
        oublieFini(programme);

    // Each program's executable as its first client declares it.
    std::map<std::uint32_t, std::string> binaires;
    std::set<std::int32_t> pidsDeclares;
    for (const auto& client : etat->clients) {
        binaires.try_emplace(client.programme, client.binaire);
        pidsDeclares.insert(client.pid);
    }
    // An ended process's clients go a moment after it, still declaring its pid; once its /proc entry is gone
    // they no longer check out as its program and read as programs of their own, which must not come back
    // either (a capture taken over by them went to a second tap at each player's quit).
    std::erase_if(finis_, [&](std::uint32_t programme) {
        // The entry goes at the first reading where no client declares the pid; from then on a new
        // process given the same number can be listed.
        return !pidsDeclares.contains(AuralinPlateforme::pidDe(programme));
    });
    std::erase_if(presents, [&](const ProcessusAudio& processus) {
        // The first test catches the ended program under its own number, the second a program with
        // another number whose clients still declare the ended pid. A pid of 0 is undeclared and
        // matches nothing.
        return finis_.contains(processus.objet) ||
               (processus.pid > 0 &&
                finis_.contains(AuralinPlateforme::bitProcessus | static_cast<std::uint32_t>(processus.pid)));
    });

    // Must run before the loop that calls `retiens`: `laisseLePlusAncien` takes `vu == lectures_`
    // to mean connected now, and without this refresh could let go a program that is in this very
    // reading.
    for (const auto& processus : presents)
        if (const auto retenu = retenus_.find(processus.objet); retenu != retenus_.end()) {
            retenu->second.silencieux = sansSon(processus);
            retenu->second.vu = lectures_;
        }
    for (const auto& processus : presents) {
        if (!contient(ordre_, processus.objet)) ordre_.push_back(processus.objet);
        // A refusal by `retiens` is not remembered, so the program is tried again at each reading
        // that shows it.
        if (AuralinPlateforme::estUnProcessus(processus.objet) && !retenus_.contains(processus.objet))
            retiens(processus, binaires[processus.objet]);
    }

    std::vector<ProcessusAudio> liste;
    for (const auto objet : ordre_) {
        const auto present = std::find_if(presents.begin(), presents.end(),
                                          [&](const ProcessusAudio& processus) { return processus.objet == objet; });
        // The entry of this reading wins over the kept copy, since it alone carries the current
        // sound state.
        if (present != presents.end())
            liste.push_back(*present);
        else if (const auto retenu = retenus_.find(objet); retenu != retenus_.end())
            liste.push_back(retenu->second.silencieux);
    }
    // A program neither present nor kept loses its place; if it returns, it goes to the end.
    std::erase_if(ordre_, [&](std::uint32_t objet) {
        return std::none_of(liste.begin(), liste.end(),
                            [&](const ProcessusAudio& processus) { return processus.objet == objet; });
    });
    return liste;
}

void ListeProcessus::retiens(const ProcessusAudio& processus, const std::string& binaire) {
    const auto pid = AuralinPlateforme::pidDe(processus.objet);
    // Held first, then read and checked: what is read is the held process's.
    AuralinPlateforme::ProcessusTenu tenu(pid);
    // These two errors speak of the pid itself, so nothing is kept. After another error the
    // process is read by its pid without being held.
    if (!tenu && (tenu.erreur() == ESRCH || tenu.erreur() == EINVAL)) return;
    const auto fiche = tenu ? tenu.lis() : AuralinPlateforme::lisProcessus(pid);
    if (!fiche || fiche->executable != binaire || !estUneAppSuivie(*fiche)) return;
    // Room is made only after the checks, so a refused process pushes nobody out. When all 32 kept
    // programs are connected, the newcomer is not kept.
    if (retenus_.size() >= retenusAuPlus && !laisseLePlusAncien()) return;

    // Noted before `tenu` is moved away. `garde_` stays held until the entry is added below, so an
    // end told from another thread waits and then finds it.
    const bool parPidfd = static_cast<bool>(tenu);
    if (parPidfd)
        fins_->surveille(std::move(tenu));
    else if (!std::exchange(sansPidfdDit_, true))
        journal_(
            "processus : pas de pidfd (pidfd_open : " + nomErreur(tenu.erreur()) +
            ") ; la fin d'une app suivie entre deux connexions se voit à chaque lecture du serveur de son "
            "(dit une fois)");
    retenus_.emplace(processus.objet, Retenu{sansSon(processus), fiche->debut, parPidfd, lectures_});
}

// Only a program without a connection in this reading is let go: one still connected stays listed anyway.
bool ListeProcessus::laisseLePlusAncien() {
    // Picks the smallest `vu` among programs absent from this reading: at reading 10, with `vu` at
    // 10, 7 and 4, the one at 4 goes. On a tie the lowest program number goes.
    auto ancien = retenus_.end();
    for (auto retenu = retenus_.begin(); retenu != retenus_.end(); ++retenu)
        if (retenu->second.vu != lectures_ &&
            (ancien == retenus_.end() || retenu->second.vu < ancien->second.vu))
            ancien = retenu;
    if (ancien == retenus_.end()) return false;
    const auto& laisse = ancien->second.silencieux;
    if (ancien->second.parPidfd) fins_->oublie(AuralinPlateforme::pidDe(laisse.objet));
    if (const auto omis = limiteurLaisses_.autorise(HorlogeContinue::now()))
        journal_("processus : " + AuralinAirPlay::Journal::nomBorne(laisse.bundle) + " pid " +
                 texteEntier(laisse.pid) + " n'est plus gardé entre ses connexions : " +
                 texteEntier(static_cast<std::int64_t>(retenusAuPlus)) +
                 " au plus, le moins récemment connecté part" + LimiteurJournal::suffixe(*omis));
    // Erased last, because `laisse` refers into this entry. It does not enter `finis_`, so the
    // program can be kept again at a later connection.
    retenus_.erase(ancien);
    return true;
}

bool ListeProcessus::tourneEncore(const Retenu& retenu) {
    const auto processus = AuralinPlateforme::lisProcessus(AuralinPlateforme::pidDe(retenu.silencieux.objet));
    return processus && processus->debut == retenu.debut;
}

void ListeProcessus::oublieFini(std::uint32_t programme) {
    if (retenus_.erase(programme) == 0) return;
    finis_.insert(programme);
}

void ListeProcessus::termine(std::int32_t pid) {
    std::function<void()> surFin;
    {
        std::lock_guard verrou(garde_);
        const auto programme = AuralinPlateforme::bitProcessus | static_cast<std::uint32_t>(pid);
        // A program already let go, or already found ended, causes no second notice.
        if (!retenus_.contains(programme)) return;
        oublieFini(programme);
        surFin = surFin_;
    }
    // Called once the lock is released: `garde_` is not recursive, and a callback that went
    // straight to `tire` would block on it.
    if (surFin) surFin();
}

} // namespace Auralin
