// The tracker's reads of the players and what their answers change: the notifications, the full reads, the
// artwork checks and downloads.

#include "app/EnEcoute/SuiviEnEcoute.hpp"

#include "app/EnEcoute/CodeQuatreCaracteres.hpp"
#include "fondation/Sommeil.hpp"

namespace Auralin {

using namespace std::chrono_literals;

namespace {

using Objet = LectureAE::Chemin::Objet;

// A text answer of at least one character.
std::optional<std::string> texteLu(const ValeurAE& valeur) {
    const auto* texte = valeur.commeTexte();
    // Empty text counts as absent, so a player that answers with empty strings is seen by applique
    // as having no track.
    if (!texte || texte->empty()) return std::nullopt;
    return *texte;
}

// The artwork's read: an address for Spotify, the image of the first artwork for the others.
LectureAE lecturePochette(AppEnEcoute app) {
    if (app == AppEnEcoute::spotify) return {{Objet::morceauCourant, codeQuatre("aUrl")}, GenreValeurAE::texte};
    return {{Objet::premierePochette, codeQuatre("pRaw")}, GenreValeurAE::donnees};
}

// "https://" and a host; the scheme exactly so.
bool estAdresseHttps(const std::string& texte) {
    constexpr std::string_view debut = "https://";
    return texte.starts_with(debut) && texte.size() > debut.size() && texte[debut.size()] != '/';
}

} // namespace

std::string SuiviEnEcoute::cleComposee(const std::optional<std::string>& titre,
                                       const std::optional<std::string>& artiste,
                                       const std::optional<std::string>& album) {
    // The separator keeps the fields apart: title "a" with artist "b" gives a different key from
    // title "ab" alone. A missing field and an empty one give the same key.
    return titre.value_or("") + '\x1f' + artiste.value_or("") + '\x1f' + album.value_or("");
}

// The order is a contract with applique, which takes the answers by index from 0 to 5 and ignores
// a list of any other size.
std::vector<LectureAE> SuiviEnEcoute::lecturesCompletes(AppEnEcoute app) {
    const auto identifiant = app == AppEnEcoute::spotify ? codeQuatre("ID  ") : codeQuatre("pPIS");
    return {
        {{Objet::application, codeQuatre("pPlS")}, GenreValeurAE::enumeration},
        {{Objet::morceauCourant, codeQuatre("pnam")}, GenreValeurAE::texte},
        {{Objet::morceauCourant, codeQuatre("pArt")}, GenreValeurAE::texte},
        {{Objet::morceauCourant, codeQuatre("pAlb")}, GenreValeurAE::texte},
        {{Objet::morceauCourant, identifiant}, GenreValeurAE::texte},
        lecturePochette(app),
    };
}

// The title travels with the artwork so that chargePochette can tell, from the same answer,
// whether the image belongs to the expected track.
std::vector<LectureAE> SuiviEnEcoute::lecturesPochette(AppEnEcoute app) {
    return {{{Objet::morceauCourant, codeQuatre("pnam")}, GenreValeurAE::texte}, lecturePochette(app)};
}

// Holds the tracker only between waits. Returns the read's error so that relecture can decide on
// another try; a cancelled read, a destroyed tracker or a changed process gives no error and
// changes nothing.
asio::awaitable<std::optional<ErreurEnEcoute>> SuiviEnEcoute::rafraichit(std::weak_ptr<SuiviEnEcoute> faible,
                                                                         AppEnEcoute app, std::int32_t pid,
                                                                         std::string cause) {
    auto suivi = faible.lock();
    if (!suivi) co_return std::nullopt;
    // Compared after the read: recoit raises this number at each notification it handles, so a
    // difference means the answers may be older than what is recorded.
    const auto generation = suivi->record(app).generation;
    const auto recu = HorlogeContinue::now();
    auto lis = suivi->services_.lis;
    // Released before the wait, so a slow player does not keep the tracker alive.
    suivi.reset();
    auto lectures = lecturesCompletes(app);
    auto lecture = lis(std::move(lectures), app, pid);
    auto resultat = co_await std::move(lecture);
    if (co_await estAnnulee()) co_return std::nullopt;
    suivi = faible.lock();
    // The player may have quit or been relaunched during the read; the old process's answers must
    // not describe the new one.
    if (!suivi || suivi->record(app).pid != pid) co_return std::nullopt;
    if (const auto* erreur = std::get_if<ErreurEnEcoute>(&resultat)) {
        const auto ligne = cause + " : " + std::string(erreur->cle());
        suivi->ecris(ligne);
        suivi->notePilotage(app, *erreur);
        suivi->recalcule(ligne, recu);
        co_return *erreur;
    }
    auto& etat = suivi->record(app);
    // Set directly: noteAutorisee would launch a re-read, and lanceRelecture cancels the app's
    // current one, which may be the task running this code. An answer proves consent even when its
    // contents are then set aside as too old.
    etat.pilotage = PilotageEnEcoute::autorise;
    suivi->ecris(cause);
    // A notification that came during the read told something newer than its answers.
    if (etat.generation == generation) suivi->applique(std::get<std::vector<ValeurAE>>(resultat), app);
    suivi->recalcule(cause, recu);
    // Comes after applique, which may have stored an address without bytes; with false, nothing
    // but such an address starts a load.
    suivi->lanceChargementPochette(app, false, recu);
    co_return std::nullopt;
}

// Replaces the playback and the track together from one full read. The old key and artwork are
// compared before being overwritten, so the same track keeps its downloaded bytes.
void SuiviEnEcoute::applique(const std::vector<ValeurAE>& reponses, AppEnEcoute app) {
    if (reponses.size() != 6) return;
    auto& etat = record(app);
    const auto* code = reponses[0].commeEnumeration();
    // Cleared first, so a missing or unknown code leaves aParle false and lectureEffective falls
    // back on the sound output.
    etat.aParle = false;
    etat.lecture.reset();
    if (code) {
        // Case matters: kPSP counts as playing, kPSp as paused. kPSS sets aParle and leaves the
        // playback empty, which is how a stopped player is recorded.
        if (*code == codeQuatre("kPSP") || *code == codeQuatre("kPSF") || *code == codeQuatre("kPSR")) {
            etat.aParle = true;
            etat.lecture = LectureEnEcoute::joue;
        } else if (*code == codeQuatre("kPSp")) {
            etat.aParle = true;
            etat.lecture = LectureEnEcoute::enPause;
        } else if (*code == codeQuatre("kPSS")) {
            etat.aParle = true;
        }
    }
    const auto titre = texteLu(reponses[1]);
    const auto artiste = texteLu(reponses[2]);
    const auto album = texteLu(reponses[3]);
    const auto identifiant = texteLu(reponses[4]);
    const bool arrete = code && *code == codeQuatre("kPSS");
    // A stopped player loses its track even if it still names one. An artwork answer alone does
    // not make a track.
    if (arrete || (!titre && !artiste && !album && !identifiant)) {
        etat.morceau.reset();
        etat.cleMorceau.reset();
    } else {
        auto cleMorceau = identifiant ? *identifiant : cleComposee(titre, artiste, album);
        // A track whose download failed gets no artwork here, otherwise each later read would
        // start the same download again.
        auto pochette = etat.pochetteEchouee == cleMorceau ? std::nullopt : pochetteLue(reponses[5]);
        // Bytes downloaded for this track and address outlive every later read of the same address.
        if (etat.cleMorceau == cleMorceau && etat.morceau && etat.morceau->pochette) {
            const auto& ancienne = *etat.morceau->pochette;
            if (ancienne.url() && pochette && pochette->url() == ancienne.url() && ancienne.donnees())
                pochette = ancienne;
        }
        etat.morceau = MorceauEnEcoute{titre, artiste, album, std::move(pochette)};
        // Replaced only now, since the comparison above needs the previous key.
        etat.cleMorceau = std::move(cleMorceau);
    }
    // Also true when the key was just cleared: an absent key differs from the load's, so a stopped
    // player cancels its load.
    if (const auto trouvee = chargementsPochette_.find(app);
        trouvee != chargementsPochette_.end() && trouvee->second.cle != etat.cleMorceau)
        annuleChargementPochette(app, "morceau changé");
}

// Yields three cases: bytes without an address, an address with the bytes the downloader already
// holds, or an address alone, which lanceChargementPochette takes as still to download. Oversized
// data and other addresses give no artwork.
std::optional<PochetteEnEcoute> SuiviEnEcoute::pochetteLue(const ValeurAE& valeur) {
    if (const auto* octets = valeur.commeDonnees()) {
        if (octets->size() > taillePochetteMaximale) return std::nullopt;
        return PochetteEnEcoute(*octets, std::nullopt);
    }
    if (const auto* texte = valeur.commeTexte(); texte && estAdresseHttps(*texte))
        return PochetteEnEcoute(telechargeur_->enCache(*texte), *texte);
    return std::nullopt;
}

bool SuiviEnEcoute::estCourant(AppEnEcoute app, std::int32_t pid, const std::string& cle) const {
    // The key alone is not enough: a relaunched player can show the same track under another
    // process.
    const auto& etat = record(app);
    return etat.pid == pid && etat.cleMorceau == cle;
}

// Works in two stages: with `lire`, it reads the artwork and replaces `url` by what it finds; then
// it downloads `url` if there is one. After each wait it checks cancellation, then that the
// tracker exists and still shows this track, before writing anything.
asio::awaitable<void> SuiviEnEcoute::chargePochette(std::weak_ptr<SuiviEnEcoute> faible, AppEnEcoute app,
                                                    std::int32_t pid, std::string cleMorceau,
                                                    std::optional<std::string> titre, bool lire,
                                                    std::optional<std::string> url, Instant recu) {
    const auto nom = "pochette " + std::string(cle(app));
    if (lire) {
        // The player may still show the previous track just after its notification: its artwork is read until
        // the title is the one told.
        for (std::size_t essai = 0; essai < attentesPochette.size(); ++essai) {
            // Each entry is the wait before the read of the same rank; a zero entry reads at once.
            if (attentesPochette[essai] > Duree::zero()) co_await dors(attentesPochette[essai]);
            if (co_await estAnnulee()) co_return;
            auto suivi = faible.lock();
            if (!suivi) co_return;
            auto lis = suivi->services_.lis;
            suivi.reset();
            auto lectures = lecturesPochette(app);
            auto lecture = lis(std::move(lectures), app, pid);
            auto resultat = co_await std::move(lecture);
            if (co_await estAnnulee()) co_return;
            suivi = faible.lock();
            if (!suivi || !suivi->estCourant(app, pid, cleMorceau)) co_return;
            // An error ends the attempts: the remaining waits serve only a player that answers
            // with another title.
            if (const auto* erreur = std::get_if<ErreurEnEcoute>(&resultat)) {
                suivi->notePilotage(app, *erreur);
                suivi->recalcule(nom + " : " + std::string(erreur->cle()), recu);
                co_return;
            }
            auto& etat = suivi->record(app);
            etat.pilotage = PilotageEnEcoute::autorise;
            const auto& reponses = std::get<std::vector<ValeurAE>>(resultat);
            // Both sides may be absent: a track told without a title matches an answer without
            // one.
            if (reponses.size() == 2 && texteLu(reponses[0]) == titre) {
                auto pochette = suivi->pochetteLue(reponses[1]);
                // Worked out before the artwork is moved away below. Image bytes, or an address
                // already in the cache, leave no address, and the function ends at the test after
                // the loop.
                url = pochette && !pochette->donnees() ? pochette->url() : std::nullopt;
                if (etat.morceau) etat.morceau->pochette = std::move(pochette);
                suivi->recalcule(nom, recu);
                break;
            }
            // On the last try the artwork stays as it was, but the recalculation still runs, since
            // the consent set above may be new.
            if (essai + 1 == attentesPochette.size()) {
                suivi->recalcule(nom + " : morceau pas encore à jour", recu);
                co_return;
            }
        }
    }
    if (!url) co_return;
    // Takes a share of the downloader and lets the tracker go, so the download does not prolong
    // the tracker's life.
    auto telechargeur = [&] {
        auto suivi = faible.lock();
        return suivi ? suivi->telechargeur_ : nullptr;
    }();
    if (!telechargeur) co_return;
    auto telechargement = telechargeur->telecharge(*url);
    auto octets = co_await std::move(telechargement);
    if (co_await estAnnulee()) co_return;
    auto suivi = faible.lock();
    if (!suivi || !suivi->estCourant(app, pid, cleMorceau)) co_return;
    auto& morceau = suivi->record(app).morceau;
    // The track can be the same while its artwork is not: a refusal may have removed it, or a
    // later read given another address. Bytes are stored only under the address they came from.
    if (!morceau || !morceau->pochette || morceau->pochette->url() != url) co_return;
    if (octets) {
        morceau->pochette = PochetteEnEcoute(std::move(*octets), url);
        suivi->recalcule(nom + " téléchargée", recu);
        co_return;
    }
    // The artwork is dropped and the key remembered, which stops applique and recoit from asking
    // again. Only one key is kept: if track B fails after track A, A may be tried again.
    morceau->pochette.reset();
    suivi->record(app).pochetteEchouee = cleMorceau;
    const auto ligne = nom + " : téléchargement échoué";
    suivi->ecris(ligne);
    suivi->recalcule(ligne, recu);
}

// ---- Notifications ----

void SuiviEnEcoute::recoit(const InfoLecteur& info, Instant recu) {
    if (estArrete_) return;
    const auto app = info.app;
    auto& etat = record(app);
    // Raised even if the notification brings nothing new, so a full read under way gives up its
    // answers in favour of what is told here.
    ++etat.generation;
    // Without a process, lectureEffective would leave the app out and the notification would have
    // no effect on the source.
    if (!etat.pid) etat.pid = processusOuvert(app);
    bool chargementVoulu = false;
    if (info.aParle) {
        etat.aParle = true;
        etat.lecture = info.lecture;
    }
    // Spoken but without a playback means stopped, as in applique.
    if (info.aParle && !info.lecture) {
        etat.morceau.reset();
        etat.cleMorceau.reset();
    } else if (info.aParle || info.titre || info.artiste) {
        // Same rule as in applique, so that a notification and a read giving the same fields give
        // the same key.
        auto cleMorceau = info.identifiant ? *info.identifiant : cleComposee(info.titre, info.artiste, info.album);
        std::optional<PochetteEnEcoute> pochette;
        // The same track keeps its artwork. Otherwise a load is wanted, unless this track's
        // download already failed; this is decided before the artwork is moved into the new track.
        if (etat.cleMorceau == cleMorceau && etat.morceau) pochette = etat.morceau->pochette;
        chargementVoulu = !pochette && etat.pochetteEchouee != cleMorceau;
        etat.morceau = MorceauEnEcoute{info.titre, info.artiste, info.album, std::move(pochette)};
        etat.cleMorceau = std::move(cleMorceau);
    }
    if (const auto trouvee = chargementsPochette_.find(app);
        trouvee != chargementsPochette_.end() && trouvee->second.cle != etat.cleMorceau)
        annuleChargementPochette(app, "morceau changé");
    std::string mot = "?";
    if (info.lecture)
        mot = *info.lecture == LectureEnEcoute::joue ? "joue" : "pause";
    else if (info.aParle)
        mot = "arrete";
    const auto nom = "notification " + std::string(cle(app)) + " " + mot;
    // Only the journal line is limited; the recalculation below runs for each notification. The
    // line that passes carries the count of those left out.
    if (const auto omis = journalNotifications(app, mot).autorise(recu))
        ecris(nom + " [" + info.format + "]" + LimiteurJournal::suffixe(*omis));
    recalcule(nom, recu);
    if (chargementVoulu) lanceChargementPochette(app, true, recu);
}

LimiteurJournal& SuiviEnEcoute::journalNotifications(AppEnEcoute app, const std::string& mot) {
    // One limiter for each app and word, so a burst of "joue" does not hide the first "pause".
    const auto cleJournal = std::make_pair(app, mot);
    if (const auto trouve = journauxNotifications_.find(cleJournal); trouve != journauxNotifications_.end())
        return trouve->second;
    // The tracker owns the limiter, so a strong pointer in its callback would form a cycle and
    // keep both alive.
    const std::weak_ptr<SuiviEnEcoute> faible = weak_from_this();
    const auto nom = "notification " + std::string(cle(app)) + " " + mot;
    return journauxNotifications_
        .try_emplace(cleJournal, Duree(std::chrono::seconds(1)), executeur_,
                     [faible, nom](std::int64_t omis) {
                         if (const auto suivi = faible.lock()) suivi->ecris(nom + " : " + LimiteurJournal::texteOmis(omis));
                     })
        .first->second;
}

// ---- Re-reads ----

void SuiviEnEcoute::lanceRelecture(AppEnEcoute app, std::optional<std::string> cause, Duree attente,
                                   bool nouvelEssaiSurDelai) {
    if (app == AppEnEcoute::podcasts || estArrete_) return;
    const auto& etat = record(app);
    if (!etat.pid) return;
    auto texte = cause ? std::move(*cause) : "apple-events " + std::string(cle(app));
    // An app has at most one re-read recorded: the new one takes the place of the old, whose end
    // recognises by its id that the entry is no longer its own.
    if (const auto trouvee = relectures_.find(app); trouvee != relectures_.end()) trouvee->second.tache.annule();
    const auto id = ++compteurTaches_;
    const int essais = nouvelEssaiSurDelai ? 2 : 1;
    auto tache = lance(executeur_, relecture(weak_from_this(), app, *etat.pid, std::move(texte), attente, essais, id));
    relectures_[app] = TacheSuivie{id, std::nullopt, std::move(tache)};
}

asio::awaitable<void> SuiviEnEcoute::relecture(std::weak_ptr<SuiviEnEcoute> faible, AppEnEcoute app,
                                               std::int32_t pid, std::string cause, Duree attente, int essais,
                                               std::uint64_t id) {
    // The entry is stored by lanceRelecture after lance returns; the erase at the end relies on
    // finding it there.
    co_await apresLOperationCourante();
    for (int essai = 1; essai <= essais; ++essai) {
        // With two tries and no initial wait, the first read starts at once and the second 2 s
        // after a timeout.
        const auto pause = essai == 1 ? attente : Duree(2s);
        // An interrupted sleep is no error: the cancellation is looked at right after.
        if (pause > Duree::zero()) co_await dors(pause);
        if (co_await estAnnulee()) co_return;
        if (faible.expired()) co_return;
        auto lecture = rafraichit(faible, app, pid, cause);
        const auto erreur = co_await std::move(lecture);
        // Only a timeout earns another try; a refusal or a closed app ends the loop at once.
        if (essai < essais && erreur && erreur->cas() == ErreurEnEcoute::Cas::delaiDepasse) {
            if (auto suivi = faible.lock()) suivi->ecris(cause + " : nouvel essai dans 2 s");
            continue;
        }
        break;
    }
    // Erases its own entry only: if task 7 was replaced by task 8, 7 finds id 8 and leaves it.
    if (auto suivi = faible.lock())
        if (const auto trouvee = suivi->relectures_.find(app);
            trouvee != suivi->relectures_.end() && trouvee->second.id == id)
            suivi->relectures_.erase(trouvee);
}

void SuiviEnEcoute::actualise() {
    if (estArrete_) return;
    std::vector<AppEnEcoute> aRelire;
    std::vector<std::string> cles;
    for (const auto app : toutesLesAppsEnEcoute) {
        const auto& etat = record(app);
        // An authorised player is skipped, so this serves the open apps whose consent is not yet
        // recorded as given.
        if (app == AppEnEcoute::podcasts || !etat.pid || etat.pilotage == PilotageEnEcoute::autorise) continue;
        aRelire.push_back(app);
        cles.emplace_back(cle(app));
    }
    ecris("actualise : " + (cles.empty() ? std::string("aucune app à relire") : joint(cles)));
    for (const auto app : aRelire)
        lanceRelecture(app, "actualise " + std::string(cle(app)), Duree::zero(), false);
}

// ---- Artwork tasks ----

void SuiviEnEcoute::lanceChargementPochette(AppEnEcoute app, bool lirePochette, Instant recu) {
    if (app == AppEnEcoute::podcasts || estArrete_) return;
    const auto& etat = record(app);
    if (!etat.pid || !etat.cleMorceau) return;
    // A load already running for this track is left to finish, even if this call asks for a fresh
    // read.
    if (const auto trouvee = chargementsPochette_.find(app);
        trouvee != chargementsPochette_.end() && trouvee->second.cle == etat.cleMorceau)
        return;
    // Only an address whose bytes are not there yet is downloaded.
    std::optional<std::string> url;
    if (etat.morceau && etat.morceau->pochette && !etat.morceau->pochette->donnees())
        url = etat.morceau->pochette->url();
    if (!lirePochette && !url) return;
    if (const auto trouvee = chargementsPochette_.find(app); trouvee != chargementsPochette_.end()) {
        // Copied first because erasing invalidates the iterator; the entry is gone by the time the
        // task is cancelled.
        const auto tache = trouvee->second.tache;
        chargementsPochette_.erase(trouvee);
        tache.annule();
    }
    const auto id = ++compteurTaches_;
    const std::optional<std::string> titre = etat.morceau ? etat.morceau->titre : std::nullopt;
    auto tache = lance(executeur_, suisChargement(weak_from_this(), app, *etat.pid, *etat.cleMorceau, titre,
                                                  lirePochette, std::move(url), recu, id));
    // The key is stored with the task so that applique and recoit can recognise a load meant for
    // another track.
    chargementsPochette_[app] = TacheSuivie{id, etat.cleMorceau, std::move(tache)};
}

// Wraps chargePochette so that its many early returns share one cleanup, which removes the entry
// if the id is still this task's.
asio::awaitable<void> SuiviEnEcoute::suisChargement(std::weak_ptr<SuiviEnEcoute> faible, AppEnEcoute app,
                                                    std::int32_t pid, std::string cle,
                                                    std::optional<std::string> titre, bool lire,
                                                    std::optional<std::string> url, Instant recu, std::uint64_t id) {
    co_await apresLOperationCourante();
    auto chargement = chargePochette(faible, app, pid, std::move(cle), std::move(titre), lire, std::move(url), recu);
    co_await std::move(chargement);
    if (auto suivi = faible.lock())
        if (const auto trouvee = suivi->chargementsPochette_.find(app);
            trouvee != suivi->chargementsPochette_.end() && trouvee->second.id == id)
            suivi->chargementsPochette_.erase(trouvee);
}

void SuiviEnEcoute::annuleChargementPochette(AppEnEcoute app, const std::string& raison) {
    const auto trouvee = chargementsPochette_.find(app);
    // With no load there is nothing to cancel and no line is written, so callers need not check
    // first.
    if (trouvee == chargementsPochette_.end()) return;
    const auto tache = trouvee->second.tache;
    chargementsPochette_.erase(trouvee);
    tache.annule();
    ecris("pochette " + std::string(cle(app)) + " : chargement annulé (" + raison + ")");
}

} // namespace Auralin
