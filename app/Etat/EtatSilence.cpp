// Releasing the rooms after a long silence of the followed app, so that the speakers are free again and the
// app is heard on this computer: silence is an app that does not really play here, a capture that delivers
// only zeros, or a capture that failed.

#include "app/Etat/Etat.hpp"

#include "app/Etat/JournalSilence.hpp"
#include "app/Etat/LibellesJournal.hpp"
#include "app/Etat/ListeNoms.hpp"
#include "app/Etat/NiveauCapture.hpp"

#include <algorithm>
#include <chrono>

namespace Auralin {

namespace {

constexpr Duree periodeSilence = std::chrono::milliseconds(500);
// The longest the release waits for the coordinator's operation in flight.
constexpr Duree attenteMaxLiberation = std::chrono::seconds(15);
constexpr const char* raisonLiberation = "libération après un silence";

} // namespace

void Etat::lanceBoucleSilence() {
    const std::weak_ptr<Etat> faible = weak_from_this();
    boucleSilence_ = BoucleAuBesoin(
        principal_, periodeSilence,
        [faible] {
            const auto etat = faible.lock();
            return etat && etat->silenceASurveiller();
        },
        [faible]() -> asio::awaitable<void> {
            const auto etat = faible.lock();
            if (!etat || etat->arretCommence()) co_return;
            etat->surveilleSilence();
            etat->majAilleurs();
            etat->suisSonCapte();
            etat->diffusion_->surveilleEnregistrement();
        });
}

bool Etat::silenceASurveiller() const {
    if (arretCommence()) return false;
    // What the last look left running is looked at until it ends: a silence counted, a sound timed.
    if (silenceDepuis_ || sonNonNulDepuis_) return true;
    if (!piecesActives().empty()) return true;
    // While the source plays, a resume waiting is examined at each look (its back-off included), and a running
    // capture's sound is timed for it.
    if (lectureEnCours() && (!aReprendre().empty() || capture().cas() == EtatCapture::Cas::active)) return true;
    const auto& ailleurs = appsAilleurs();
    return std::any_of(ailleursDepuis_.begin(), ailleursDepuis_.end(),
                       [&](const auto& dite) { return !ailleurs.contains(dite.first); });
}

void Etat::surveilleSilence() {
    if (liberationEnCours_) return;
    // With no room on or connecting there is nothing to release: a silence being counted is dropped.
    if (piecesActives().empty()) {
        silenceDepuis_.reset();
        return;
    }
    const auto maintenant = HorlogeContinue::now();
    const bool lecture = lectureEnCours();
    const bool muette = lecture && captureMuette(capture(), compteursCapture());
    const bool echec = lecture && capture().enEchec();
    if (lecture && !muette && !echec) {
        if (silenceDepuis_)
            note("silence fini après " + libelle(maintenant - *silenceDepuis_) +
                 " : la source joue de nouveau, les pièces restent allumées");
        silenceDepuis_.reset();
        return;
    }
    if (!silenceDepuis_) {
        silenceDepuis_ = maintenant;
        const auto& suivie = source();
        const auto pourquoi = pourquoiSilence(echec, muette, suivie && sortDuSon(*suivie),
                                              suivie ? lectureDite(*suivie) : std::nullopt);
        note("silence : « " + (suivie ? suivie->libelle() : std::string("aucune source")) + " » " + pourquoi +
             " ; pièces libérées dans " + libelle(delaiLiberation()) + " si rien ne revient");
        return;
    }
    const auto silence = maintenant - *silenceDepuis_;
    if (silence < delaiLiberation()) return;
    liberationEnCours_ = true;
    Auralin::lance(principal_, [etat = shared_from_this(), silence, echec]() -> asio::awaitable<void> {
        co_await etat->libere(silence, echec);
    });
}

asio::awaitable<void> Etat::libere(Duree silence, bool parEchec) {
    const auto actives = piecesActives();
    std::vector<std::string> noms;
    for (const auto& id : actives)
        noms.push_back(nomDe(id));
    // The rooms released here are not brought back by the resume of the last rooms.
    for (const auto& id : actives)
        retireDeReprise(id);
    // Every switch-on in flight gives up, as for a stop of everything.
    ++arretsDemandes_;
    raisonDernierArret_ = raisonLiberation;
    note(std::string("libération : ") +
         (parEchec ? "la capture est en échec"
                   : "la source se tait (plus de son, en pause, ou que des zéros)") +
         " depuis " + libelle(silence) + " (délai " + libelle(delaiLiberation()) +
         ") : " + listeNomsTriee(std::move(noms)) +
         " éteinte(s) et libérée(s), volumes remis ; rallumage d'un clic seulement");
    const auto debut = HorlogeContinue::now();
    co_await diffusion_->arreteTout(attenteMaxLiberation, raisonLiberation);
    note("libération faite en " + libelle(HorlogeContinue::now() - debut));
    silenceDepuis_.reset();
    liberationEnCours_ = false;
    examineReprise();
    diffusion_->demandeReconciliation();
}

void Etat::noteActivite() {
    // A silence being counted starts again from this moment.
    if (silenceDepuis_) silenceDepuis_ = HorlogeContinue::now();
}

std::optional<Duree> Etat::silenceEnCours() const {
    if (!silenceDepuis_) return std::nullopt;
    return HorlogeContinue::now() - *silenceDepuis_;
}

} // namespace Auralin
