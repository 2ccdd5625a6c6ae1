// Giving the speaker back the volume it had before the session, at the close. On the session's own
// connection first, over a short silence when the speaker reports its volume only while playing; then, when
// that connection is gone or the speaker did not confirm, through a read on a connection of its own and, if
// one of the session's volumes is still in place, a short fallback session that opens with the original
// volume as its starting volume. A volume that somebody else set meanwhile is never overwritten, and no
// fallback is opened when the speaker itself ended the playback (another sender took it).

#include "airplay/Commun/Journal.hpp"
#include "airplay/Commun/VolumeLu.hpp"
#include "airplay/Session/SessionEnceinte.hpp"
#include "fondation/Acteur.hpp"
#include "fondation/Echeance.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"

#include <algorithm>

namespace AuralinAirPlay {

namespace {

using namespace std::chrono_literals;
using Auralin::texteFixe;

constexpr Auralin::Duree delaiRemise = 3s;
// The speaker plays the silence that long before its volume is given back.
constexpr Auralin::Duree avanceSilence = 800ms;
// The fallback's whole opening must end within it.
constexpr Auralin::Duree echeanceSecours = 20s;

asio::awaitable<void> arreteSilence(std::optional<Auralin::Tache<std::uint32_t>>& silence,
                                    const std::shared_ptr<HorlogeEmetteurSynchro>& synchro) {
    if (silence) {
        silence->annule();
        co_await silence->resultat();
        silence.reset();
    }
    if (synchro) synchro->arrete();
}

bool concordeAvecUn(const std::vector<double>& volumes, double lu) {
    return std::ranges::any_of(volumes, [lu](double v) { return VolumeLu::concorde(v, lu); });
}

} // namespace

asio::awaitable<SessionEnceinte::Remise> SessionEnceinte::remetSurPlace(double origine) {
    std::optional<Auralin::Tache<std::uint32_t>> silence;
    if (volumeLuParParametre_ && enregistrement_) {
        if (synchro_) synchro_->demarre();
        try {
            silence.emplace(lanceSilence(horloge_->rtpAEnvoyer(), true));
        } catch (const ErreurAirPlay&) {
            // Without silence the volume is still given back, only not confirmed.
        }
        if (silence) {
            debute("silence avant la remise du volume");
            co_await Auralin::dorsSansInterruption(avanceSilence);
            note({etapes_.enCours, std::nullopt, etapes_.ecoule(), std::nullopt});
        }
    }
    // A speaker read by GET_PARAMETER reports its volume only while it plays.
    if (!volumeLuParParametre_ || silence) {
        const auto lu = co_await relisVolume();
        if (lu && !VolumeLu::concorde(origine, *lu) && !concordeAvecUn(volumesDemandes_, *lu)) {
            volumeChangeAilleurs_ = lu;
            Journal::info("session", [&] {
                return etiquette() + " : l'enceinte annonce " + texteFixe(*lu, 0, 1) +
                       " dB, ni l'origine ni un volume réglé par la session : changé par quelqu'un d'autre, "
                       "laissé";
            });
            co_await arreteSilence(silence, synchro_);
            co_return Remise{};
        }
    }
    std::optional<ErreurAirPlay> echec;
    try {
        co_await appliqueVolume(origine, "SET_PARAMETER volume (remise)", delaiRemise, true);
    } catch (const ErreurAirPlay& e) {
        echec = e;
    }
    if (echec) {
        Journal::erreur("session", [&] {
            return etiquette() + " : volume d'origine non remis par la connexion de la session (" +
                   echec->description() + ")";
        });
        co_await arreteSilence(silence, synchro_);
        co_return Remise{};
    }
    bool relu = false;
    if (!volumeLuParParametre_)
        relu = co_await confirmeVolume(origine, 2s, Auralin::Duree::zero());
    else if (silence)
        relu = co_await confirmeVolume(origine, 2s + avanceSilence, avanceSilence);
    co_await attendsApplicationVolume();
    co_await arreteSilence(silence, synchro_);
    co_return Remise{true, relu};
}

asio::awaitable<SessionVolumeFinal> SessionEnceinte::conclusVolume(bool rendVolume, Remise surPlace) {
    if (volumesDemandes_.empty()) co_return SessionVolumeFinal::nonTouche();
    if (!rendVolume) co_return SessionVolumeFinal::laisse(volumeRegle_.value_or(volumesDemandes_.back()));
    if (!volumeOrigine_) co_return SessionVolumeFinal::laisse(volumesDemandes_.back());
    if (volumeChangeAilleurs_) co_return SessionVolumeFinal::laisse(*volumeChangeAilleurs_);
    const double origine = *volumeOrigine_;
    if (surPlace.remis && surPlace.relu) co_return SessionVolumeFinal::remis(origine, false);
    if (!volumeLuParParametre_) {
        co_await attendsDelaiApplicationDepuis(instantDerniereDemande_);
        const auto lu = co_await lisVolumeHorsSession(surPlace.remis ? std::optional(origine) : std::nullopt);
        if (lu && VolumeLu::concorde(origine, *lu)) co_return SessionVolumeFinal::remis(origine, false);
        if (lu && !concordeAvecUn(volumesDemandes_, *lu)) {
            volumeChangeAilleurs_ = lu;
            Journal::info("session", [&] {
                return etiquette() + " : l'enceinte annonce " + texteFixe(*lu, 0, 1) +
                       " dB hors session, ni l'origine ni un volume réglé par la session : changé par "
                       "quelqu'un "
                       "d'autre, laissé, pas de connexion de secours";
            });
            co_return SessionVolumeFinal::laisse(*lu);
        }
    }
    // A fallback never opens another one.
    if (echeance_) co_return SessionVolumeFinal::nonRemis(origine);
    if (causePerteEnLecture_ == ErreurAirPlay::CausePerte::fermeeParEnceinte ||
        fermeeParEnceinteAvantLiberation_) {
        Journal::info("session", [&] {
            return etiquette() +
                   " : l'enceinte a mis fin à la lecture d'elle-même (reprise par un autre émetteur ?) : "
                   "pas de connexion de secours, volume d'origine non remis";
        });
        co_return SessionVolumeFinal::nonRemis(origine);
    }
    co_return co_await remetParSecours(origine);
}

asio::awaitable<SessionVolumeFinal> SessionEnceinte::remetParSecours(double origine) {
    Journal::info("session", [&] {
        return etiquette() + " : volume d'origine (" + texteFixe(origine, 0, 1) +
               " dB) pas remis par la connexion de la session, connexion de secours";
    });
    const auto enEchec = [&](const ErreurAirPlay& e) {
        Journal::erreur("session", [&] {
            return etiquette() + " : connexion de secours en échec (" + e.description() + ")";
        });
        return SessionVolumeFinal::nonRemis(origine);
    };
    SessionReglages reglages;
    reglages.encodage = AudioEncodage::pcm;
    reglages.nomEmetteur = reglages_.nomEmetteur;
    reglages.delaiRequete = 3s;
    reglages.periodeMaintien = 2s;
    // The volumes the fallback may find there without their being somebody else's.
    std::vector<double> attendus{origine};
    attendus.insert(attendus.end(), volumesDemandes_.begin(), volumesDemandes_.end());
    std::shared_ptr<SessionEnceinte> secours;
    try {
        secours.reset(new SessionEnceinte(Auralin::nouvelleSerie(strand_), cible_, horloge_, serveurTemps_,
                                          std::move(reglages), Auralin::echeanceDans(echeanceSecours),
                                          std::move(attendus)));
    } catch (const ErreurAirPlay& e) {
        co_return enEchec(e);
    }
    const auto erreur = co_await Auralin::jusquauBout(secours->strand_, secours->ouvreALAbri(origine));
    if (!erreur) {
        co_await Auralin::jusquauBout(secours->strand_, secours->fermeALAbri(false));
        co_return SessionVolumeFinal::remis(origine, true);
    }
    const auto ailleurs =
        co_await Auralin::entre(secours->strand_, [](auto s) -> asio::awaitable<std::optional<double>> {
            co_return s->volumeChangeAilleurs_;
        }(secours));
    if (ailleurs) {
        volumeChangeAilleurs_ = ailleurs;
        Journal::info("session", [&] {
            return etiquette() + " : connexion de secours : l'enceinte annonce " +
                   texteFixe(*ailleurs, 0, 1) + " dB, changé par quelqu'un d'autre, laissé";
        });
        co_return SessionVolumeFinal::laisse(*ailleurs);
    }
    co_return enEchec(*erreur);
}

} // namespace AuralinAirPlay
