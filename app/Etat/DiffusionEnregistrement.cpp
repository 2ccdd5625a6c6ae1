// What the running capture's recording missed, in the log as the state's silence loop looks: frames the sound
// server skipped, and the recording that stopped coming, during which the rooms get silence.

#include "app/Etat/Diffusion.hpp"

#include "app/Etat/LibellesJournal.hpp"

#include "fondation/Nombres.hpp"

namespace Auralin {

void Diffusion::surveilleEnregistrement() {
    if (!captureEnCours_) return;
    const auto compteurs = captureEnCours_->compteurs();
    if (compteurs.frequence <= 0) return;
    noteSauts(compteurs);
    noteArrets(compteurs);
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

} // namespace Auralin
