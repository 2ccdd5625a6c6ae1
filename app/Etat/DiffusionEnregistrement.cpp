// What the running capture's recording missed, in the log as the state's silence loop looks: frames the sound
// server skipped, the recording that stopped coming, during which the rooms get silence, and frames the sender
// refused because its buffer was full (the recording came faster than the rooms play it: a sound server that
// hands over at once what it held back while it stalled).

#include "app/Etat/Diffusion.hpp"

#include "app/Etat/LibellesJournal.hpp"

#include "fondation/Nombres.hpp"

#include <utility>

namespace Auralin {

void Diffusion::surveilleEnregistrement() {
    if (!captureEnCours_) return;
    const auto compteurs = captureEnCours_->compteurs();
    if (compteurs.frequence <= 0) return;
    noteSauts(compteurs);
    noteArrets(compteurs);
    noteRefus(compteurs);
}

void Diffusion::noteSauts(const CompteursCapture& compteurs) {
    auto& notes = notesEnregistrement_;
    const auto nouveaux = compteurs.imagesSauteesParLeServeur - notes.sauts;
    if (nouveaux <= 0) return;
    notes.sauts = compteurs.imagesSauteesParLeServeur;
    journal_("capture : le serveur de son a sauté " + texteEntier(nouveaux) +
             " images de l'enregistrement (" +
             texteFixe(static_cast<double>(nouveaux) * 1000 / compteurs.frequence, 0, 1) +
             " ms de musique que les pièces n'entendront pas), " + texteEntier(notes.sauts) +
             " depuis le début de la capture");
}

// A stop seen going on is told at once (within the rate limit) and again when the recording comes back; stops
// that began and ended between two looks are told when seen ended, within the rate limit too.
void Diffusion::noteArrets(const CompteursCapture& compteurs) {
    auto& notes = notesEnregistrement_;
    const bool enCours = compteurs.arretEnCours > Duree::zero();
    const auto finis = compteurs.arretsEnregistrement - (enCours ? 1 : 0);
    const auto dureeFinis = compteurs.dureeArrets - compteurs.arretEnCours;
    const auto silence = [](std::int64_t arrets, Duree duree) {
        return duree - arrets * AuralinAirPlay::EnvoiAudio::arretEntree;
    };
    if (finis > notes.arrets) {
        const auto nouveaux = finis - notes.arrets;
        const auto duree = dureeFinis - notes.dureeArrets;
        const auto omis = notes.arretDit ? std::optional<std::int64_t>(0)
                                         : arretsEnregistrement_.autorise(HorlogeContinue::now());
        if (omis)
            journal_("capture : l'enregistrement revient du serveur de son après " + libelle(duree) +
                     (nouveaux > 1 ? " sans venir en " + texteEntier(nouveaux) + " arrêts" : " sans venir") +
                     " : les pièces ont reçu " + libelle(silence(nouveaux, duree)) +
                     " de silence à sa place, " + libelle(silence(finis, dureeFinis)) +
                     " depuis le début de la capture" + LimiteurJournal::suffixe(*omis));
        notes.arrets = finis;
        notes.dureeArrets = dureeFinis;
        notes.arretDit = false;
    }
    if (!enCours || notes.arretDit) return;
    const auto omis = arretsEnregistrement_.autorise(HorlogeContinue::now());
    if (!omis) return;
    notes.arretDit = true;
    journal_("capture : l'enregistrement ne vient plus du serveur de son depuis " +
             libelle(compteurs.arretEnCours) + " : les pièces reçoivent du silence à sa place" +
             LimiteurJournal::suffixe(*omis));
}

// Refusals are told once they end, by a look that sees none new, as one line for all the looks that saw them
// (within the rate limit: those left out are in the next line's total). A running capture writes only while
// the sender sends (it is started before the writing opens, and stopped only right before the capture's
// release, whose refusals no look sees end): the sender refuses only for lack of room.
void Diffusion::noteRefus(const CompteursCapture& compteurs) {
    auto& notes = notesEnregistrement_;
    const auto nouvelles = compteurs.imagesRefuseesParLEnvoi - notes.refusees;
    notes.refusees = compteurs.imagesRefuseesParLEnvoi;
    if (nouvelles > 0) {
        notes.refuseesEnCours += nouvelles;
        return;
    }
    if (notes.refuseesEnCours == 0) return;
    const auto refusees = std::exchange(notes.refuseesEnCours, 0);
    const auto omis = refusEnvoi_.autorise(HorlogeContinue::now());
    if (!omis) return;
    journal_("capture : le tampon de l'envoi était plein : " + texteEntier(refusees) +
             " images de l'enregistrement perdues (" +
             texteFixe(static_cast<double>(refusees) * 1000 / compteurs.frequence, 0, 1) +
             " ms que les pièces n'entendront pas), venues plus vite que les pièces ne les jouent, " +
             texteEntier(notes.refusees) + " refusées depuis le début de la capture" +
             LimiteurJournal::suffixe(*omis));
}

} // namespace Auralin
