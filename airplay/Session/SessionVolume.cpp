// The speaker's volume during an AirPlay 2 session: the one recorded SET_PARAMETER every change goes
// through, the reads (inside the session, and over a short connection of their own once the session's is
// gone), the checks that the speaker really applied a volume, and the starting volume set under silence.
//
// A speaker may acknowledge a volume before applying it, or without applying it at all, and may report one
// volume at rest and another while playing: a volume counts only once the speaker reports it, and the
// original volume, which the close gives back, is the one read while the speaker plays.

#include "airplay/Commun/Journal.hpp"
#include "airplay/Commun/Volume.hpp"
#include "airplay/Commun/VolumeLu.hpp"
#include "airplay/Rtsp/ProtocoleRTSP.hpp"
#include "airplay/Session/SessionEnceinte.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"

#include <cmath>

namespace AuralinAirPlay {

namespace {

using namespace std::chrono_literals;
using Auralin::HorlogeContinue;
using Auralin::texteFixe;

// Below it the speaker is sent the mute value.
constexpr double plusBasAudible = -30;
// The time a speaker is given to apply a volume.
constexpr Auralin::Duree delaiApplication = 800ms;
// Slept between two reads in both polling loops, confirmeVolume and attendsAnnonceEnSilence.
constexpr Auralin::Duree pauseLectures = 100ms;
// Bounds a single reread, not the loop around it: a loop looks at its own limit only once the read
// has come back.
constexpr Auralin::Duree delaiRelecture = 3s;
// Serves three times in lisVolumeHorsSession: for the connection, for the exchange, and as the
// time after which no new round starts. A round begun just before that limit still runs to its
// end, so the whole call can last longer than 3 s.
constexpr Auralin::Duree delaiHorsSession = 3s;
constexpr Auralin::Duree pauseHorsSession = 300ms;
constexpr Auralin::Duree limiteAnnonceEnSilence = 6s;

// Rounds to the nearest millisecond instead of truncating: 1.6 ms gives 2.
std::int64_t millisecondes(Auralin::Duree duree) {
    return std::llround(std::chrono::duration<double, std::milli>(duree).count());
}

std::string annonce(const std::optional<double>& lu, int decimales) {
    return lu ? texteFixe(*lu, 0, decimales) + " dB" : "un volume illisible";
}

// The body names the wanted parameter, and the answer's body is what volume() parses. Shared by
// lisVolume and relisVolume so that both ask in the same way.
RequeteRTSP lectureVolume(const std::string& url) {
    RequeteRTSP requete("GET_PARAMETER", url, std::string(ProtocoleRTSP::rtsp),
                        {{"Content-Type", "text/parameters"}});
    const std::string corps = "volume\r\n";
    requete.corps.assign(corps.begin(), corps.end());
    return requete;
}

} // namespace

std::optional<double> SessionEnceinte::volume(const Octets& corps) {
    return VolumeLu::depuisParametres(corps);
}

// The task holds the session through shared_from_this, so the object outlives a caller that goes
// away during the exchange.
asio::awaitable<void> SessionEnceinte::regleVolume(double decibels) {
    // Once begun, the exchange runs to its end: the caller's cancellation does not cut it.
    auto tache = Auralin::lance(
        strand_, [moi = shared_from_this(), decibels] { return moi->regleVolumeALAbri(decibels); });
    co_await tache.resultat();
}

asio::awaitable<void> SessionEnceinte::regleVolumeNiveau(double niveau) {
    co_await regleVolume(ConversionVolume::decibels(niveau));
}

// Runs on the session's strand. Each co_await lets other work of the session in, a close or
// another volume change included, so what was checked before a wait is checked again after it.
asio::awaitable<void> SessionEnceinte::regleVolumeALAbri(double decibels) {
    const auto enJeu = [this] {
        return phase_ == Phase::ouverte && etatCourant_.cas() != SessionEtat::Cas::erreur;
    };
    if (!enJeu() || !enregistrement_)
        throw ErreurAirPlay::etatInvalide("volume réglé hors d'une session ouverte");
    // Done before the session's first volume only: after one, the speaker would report the
    // session's own setting, which must not be taken for the original.
    if (volumeLuParParametre_ && !origineLueEnLecture_ && volumesDemandes_.empty()) {
        // What the speaker reports while playing is what it will be given back.
        const auto lu = co_await relisVolume();
        // Tested again because another change may have been recorded during the read; the value
        // read could then be that change's.
        if (lu && volumesDemandes_.empty()) {
            volumeOrigine_ = lu;
            origineLueEnLecture_ = true;
        }
    }
    // The reread may have taken up to delaiRelecture, long enough for the session to close or
    // fail; nothing is sent then and the caller gets an error.
    if (!enJeu()) {
        Journal::info("session", [&] {
            return etiquette() +
                   " : volume demandé pendant la fermeture ou après la perte de la session, non envoyé";
        });
        throw ErreurAirPlay::etatInvalide(
            "session fermée ou perdue pendant le réglage du volume : volume non envoyé");
    }
    co_await appliqueVolume(decibels, "SET_PARAMETER volume", std::nullopt, false);
}

// Checks, clamps, records, then sends. With `remise` the volume is the original being given back,
// so it is not entered among the session's own volumes, against which a later reading is compared
// to tell whether somebody else changed it.
asio::awaitable<void> SessionEnceinte::appliqueVolume(double decibels, std::string etape,
                                                      std::optional<Auralin::Duree> delai, bool remise) {
    // Must come before the clamping: a NaN compares false with everything, so it would pass both
    // the mute test and std::min unchanged and end up in the request.
    if (!std::isfinite(decibels))
        throw ErreurAirPlay::etatInvalide("volume non fini : " + Auralin::texteDouble(decibels));
    if (!volumeOrigine_)
        throw ErreurAirPlay::etatInvalide(
            "volume d'origine illisible : la session ne règle pas un volume qu'elle ne saura pas remettre");
    // With the threshold at -30, a request for -35 is sent as the mute value, -30 itself is not
    // muted, and anything above the maximum is brought down to it. The clamped value is the one
    // recorded, since it is what the speaker will report.
    const double envoye =
        decibels < plusBasAudible ? ConversionVolume::muet : std::min(decibels, ConversionVolume::maximum);
    RequeteRTSP requete("SET_PARAMETER", url_, std::string(ProtocoleRTSP::rtsp),
                        {{"Content-Type", "text/parameters"}});
    const auto corps = "volume: " + texteFixe(envoye, 0, 6) + "\r\n";
    requete.corps.assign(corps.begin(), corps.end());
    if (!remise) {
        // Counted even when the exchange fails: the speaker may have applied it all the same.
        volumesDemandes_.push_back(envoye);
        instantDerniereDemande_ = HorlogeContinue::now();
    }
    // When the exchange throws, the two fields below keep their former values.
    // instantDernierVolume_ thus dates the last exchange that went through, while
    // instantDerniereDemande_ dates the last attempt of the session's own.
    co_await echange(std::move(requete), std::move(etape), delai);
    instantDernierVolume_ = HorlogeContinue::now();
    if (!remise) volumeRegle_ = envoye;
}

// Reads by GET_PARAMETER whatever the speaker is known to support, and turns every ErreurAirPlay,
// refusal or unreadable body into an empty result.
asio::awaitable<std::optional<double>> SessionEnceinte::lisVolume() {
    if (!client_) co_return std::nullopt;
    std::optional<ReponseRTSP> reponse;
    try {
        reponse.emplace(co_await echange(lectureVolume(url_), "GET_PARAMETER volume", std::nullopt, true));
    } catch (const ErreurAirPlay&) {
    }
    if (!reponse || !reponse->estReussie()) co_return std::nullopt;
    const auto lu = volume(reponse->corps);
    if (!lu) {
        Journal::info("session", [&] {
            return etiquette() + " : GET_PARAMETER volume acquitté sans volume lisible (" +
                   std::to_string(reponse->corps.size()) + " octets)";
        });
        co_return std::nullopt;
    }
    Journal::info("session", [&] {
        return etiquette() + " : volume lu par GET_PARAMETER : " + Auralin::texteDouble(*lu) + " dB";
    });
    // Set only after a readable answer. From then on relisVolume uses GET_PARAMETER instead of the
    // speaker's information, and regleVolumeALAbri and the close treat the speaker as one that
    // reports its volume only while playing.
    volumeLuParParametre_ = true;
    co_return lu;
}

// A session without a client counts as ended, so callers may use client_ once this has answered
// false.
asio::awaitable<bool> SessionEnceinte::connexionTerminee() {
    if (!client_) co_return true;
    const auto raison = co_await client_->connexion()->raisonFermeture();
    co_return raison.has_value();
}

// Empty covers a closed connection, a failed or refused exchange and an unreadable volume alike; a
// caller that must tell a lost connection from the rest asks connexionTerminee afterwards.
asio::awaitable<std::optional<double>> SessionEnceinte::relisVolume() {
    if (co_await connexionTerminee()) co_return std::nullopt;
    // Copied before the exchange, so that the answer is parsed in the form that was requested even
    // if the flag changes during the wait.
    const bool parParametre = volumeLuParParametre_;
    std::optional<ReponseRTSP> reponse;
    try {
        auto requete = parParametre ? lectureVolume(url_) : RequeteRTSP::info();
        reponse.emplace(co_await client_->envoie(std::move(requete), delaiRelecture, true));
    } catch (const ErreurAirPlay&) {
    }
    if (!reponse || !reponse->estReussie()) co_return std::nullopt;
    co_return parParametre ? volume(reponse->corps) : volumeDansInfo(reponse->corps);
}

// Polls until the speaker reports `attendu`, but accepts it only from `auMoins` on. The give-back
// under silence passes 2.8 s and 0.8 s: a match at 300 ms is read again, one at 850 ms confirms,
// and a mismatch at 2.9 s gives up. With `auMoins` at zero the first match is enough.
asio::awaitable<bool> SessionEnceinte::confirmeVolume(double attendu, Auralin::Duree pendant,
                                                      Auralin::Duree auMoins) {
    const auto debut = HorlogeContinue::now();
    int lectures = 0;
    for (;;) {
        const auto lu = co_await relisVolume();
        lectures += 1;
        // Taken after the read, so the time the speaker took to answer counts towards both limits.
        const auto ecoule = HorlogeContinue::now() - debut;
        if (lu && VolumeLu::concorde(attendu, *lu) && ecoule >= auMoins) {
            Journal::info("session", [&] {
                return etiquette() + " : volume confirmé par l'enceinte après " +
                       std::to_string(millisecondes(ecoule)) + " ms (" + std::to_string(lectures) +
                       " lecture(s))";
            });
            co_return true;
        }
        // A closed connection cannot confirm anything more, so it ends the loop without using up
        // `pendant`.
        const bool fermee = co_await connexionTerminee();
        if (!fermee && ecoule < pendant) {
            co_await Auralin::dorsSansInterruption(pauseLectures);
            continue;
        }
        Journal::info("session", [&] {
            return etiquette() + " : volume non confirmé après " + std::to_string(millisecondes(ecoule)) +
                   " ms : " +
                   (fermee ? std::string("connexion de contrôle fermée")
                           : "l'enceinte annonce " + annonce(lu, 1));
        });
        co_return false;
    }
}

// Does nothing unless the session was given a list of expected volumes. remetParSecours gives its
// fallback the original volume and those the session asked for; a reading that matches none of
// them stops the opening before any volume is sent. The reading is stored before the throw because
// remetParSecours looks it up after the failure, to report the volume as left rather than not
// given back.
void SessionEnceinte::verifieVolumeAttendu(double lu) {
    if (!volumesAttendus_) return;
    if (std::ranges::any_of(*volumesAttendus_,
                            [lu](double attendu) { return VolumeLu::concorde(attendu, lu); }))
        return;
    // Somebody else set it: a fallback session leaves it alone.
    volumeChangeAilleurs_ = lu;
    debute("volume changé ailleurs");
    throw ErreurAirPlay::etatInvalide("l'enceinte annonce " + texteFixe(lu, 0, 1) +
                                      " dB, un volume que la session n'a pas réglé : laissé");
}

// Counts from the last acknowledged volume; the close, before it reads outside the session, counts
// from the last request instead.
asio::awaitable<void> SessionEnceinte::attendsApplicationVolume() {
    co_await attendsDelaiApplicationDepuis(instantDernierVolume_);
}

// Waits only for what remains of the 800 ms: an instant 300 ms old leaves 500 ms to sleep, one
// that is 1 s old leaves nothing. Without an instant there is nothing to wait for.
asio::awaitable<void>
SessionEnceinte::attendsDelaiApplicationDepuis(std::optional<Auralin::Instant> instant) {
    if (!instant) co_return;
    const auto reste = *instant + delaiApplication - HorlogeContinue::now();
    if (reste > Auralin::Duree::zero()) co_await Auralin::dorsSansInterruption(reste);
}

// Plays silence from `depart`, rereads the original volume while the speaker plays, applies
// `decibels` and waits for the speaker to report it. Returns the timestamp of the first block the
// silence did not send, where the stream can go on without a gap or an overlap.
asio::awaitable<std::uint32_t> SessionEnceinte::regleVolumeEnSilence(double decibels, std::uint32_t depart) {
    debute("silence avant le volume");
    // From here on an ErreurAirPlay is kept in `echec` instead of leaving at once: the silence
    // must first be cancelled and awaited, and co_await is not allowed inside a catch block.
    auto silence = lanceSilence(depart, false);
    std::optional<ErreurAirPlay> echec;
    // The speaker plays the silence before its volume is read again.
    co_await Auralin::dorsSansInterruption(delaiApplication);
    const auto lu = co_await relisVolume();
    try {
        if (lu) {
            // Checked before volumeOrigine_ is replaced, so that a volume set by somebody else
            // does not become the one to give back.
            verifieVolumeAttendu(*lu);
            // The 0.2 dB only decides whether the difference is logged. The volume read while
            // playing replaces the one read at rest in either case: -20.1 for -20 silently, -25
            // for -20 with a message.
            if (volumeOrigine_ && std::abs(*volumeOrigine_ - *lu) > 0.2)
                Journal::info("session", [&] {
                    return etiquette() + " : volume relu en lecture " + texteFixe(*lu, 0, 1) +
                           " dB, et non " + texteFixe(*volumeOrigine_, 0, 1) +
                           " dB comme annoncé au repos : c'est lui qui sera rendu";
                });
            volumeOrigine_ = lu;
            origineLueEnLecture_ = true;
        }
        note({etapes_.enCours, std::nullopt, etapes_.ecoule(), std::nullopt},
             lu ? "volume d'origine relu en lecture" : "volume illisible en lecture");
    } catch (const ErreurAirPlay& e) {
        echec = e;
    }
    // An abandoned or lost opening sends nothing more; its own check reports it.
    if (!echec && !abandonDemande_ && !perteOuverture_) {
        try {
            co_await appliqueVolume(decibels, "SET_PARAMETER volume", std::nullopt, false);
            co_await attendsAnnonceEnSilence();
        } catch (const ErreurAirPlay& e) {
            echec = e;
        }
    }
    // Cancelling only asks the sender to stop; awaiting its result makes sure it no longer uses
    // the stream and yields the timestamp to go on from.
    silence.annule();
    const auto suite = co_await silence.resultat();
    if (echec) throw *echec;
    co_return suite;
}

// Polls under the silence that the caller keeps running. Ends normally once the volume holds or
// the opening is given up, and throws when the connection is lost or the limit passes.
asio::awaitable<void> SessionEnceinte::attendsAnnonceEnSilence() {
    if (!volumeRegle_) co_return;
    // The clamped value that was sent, not the one asked for. The copy keeps the target fixed
    // through the waits below, even if volumeRegle_ changes meanwhile.
    const double cibleVolume = *volumeRegle_;
    debute("silence jusqu'au volume appliqué");
    const auto debut = HorlogeContinue::now();
    for (;;) {
        const auto lu = co_await relisVolume();
        const auto ecoule = HorlogeContinue::now() - debut;
        Journal::detail("session", [&] {
            return etiquette() + " : " + std::to_string(millisecondes(ecoule)) +
                   " ms après le réglage, l'enceinte annonce " + annonce(lu, 3);
        });
        // Reported at once is not enough: it must still hold once the speaker had the time to apply it.
        if (lu && VolumeLu::concorde(cibleVolume, *lu) && ecoule >= delaiApplication) {
            note({etapes_.enCours, std::nullopt, etapes_.ecoule(), std::nullopt},
                 "volume annoncé par l'enceinte");
            co_return;
        }
        // Tested before the connection, so an opening already given up returns quietly instead of
        // raising a second error; the caller still stops the silence.
        if (abandonDemande_ || perteOuverture_) co_return;
        // relisVolume returns empty on a closed connection. Without this test the loop would run
        // on to its limit and blame the speaker for not applying the volume.
        if (co_await connexionTerminee()) throw ErreurAirPlay::connexionPerdue();
        if (ecoule >= limiteAnnonceEnSilence) {
            Journal::erreur("session", [&] {
                return etiquette() + " : volume acquitté sans être appliqué, l'enceinte annonce " +
                       annonce(lu, 1);
            });
            throw ErreurAirPlay::volumeNonApplique();
        }
        co_await Auralin::dorsSansInterruption(pauseLectures);
    }
}

// Without `attendu`, the first readable volume is returned. With it, the speaker is read again
// until it matches or 3 s have passed, and the last reading is returned even if it differs, so the
// caller must compare it itself.
asio::awaitable<std::optional<double>> SessionEnceinte::lisVolumeHorsSession(std::optional<double> attendu) {
    const auto debut = HorlogeContinue::now();
    for (;;) {
        std::shared_ptr<ConnexionTCP> connexion;
        try {
            connexion = co_await ConnexionTCP::ouvre(cible_.hote, cible_.port, delaiHorsSession);
        } catch (const ErreurAirPlay&) {
        }
        // A speaker that cannot be reached is not tried again: the result is empty at once, as it
        // is for an unreadable answer further down.
        if (!connexion) co_return std::nullopt;
        // A plain connection, neither paired nor encrypted: the speaker answers its information to anyone.
        const auto client =
            std::make_shared<ClientRTSP>(strand_, connexion, std::string(ClientRTSP::agentParDefaut));
        std::optional<double> lu;
        try {
            const auto reponse = co_await client->envoie(RequeteRTSP::info(), delaiHorsSession, false);
            lu = volumeDansInfo(reponse.corps);
        } catch (const ErreurAirPlay&) {
        }
        // Placed after the try block so that the connection is closed whether the read succeeded
        // or failed with an ErreurAirPlay, and before the next round opens a new one.
        co_await connexion->ferme(std::nullopt);
        if (!lu) co_return std::nullopt;
        if (!attendu || VolumeLu::concorde(*attendu, *lu)) co_return lu;
        if (HorlogeContinue::now() - debut >= delaiHorsSession) co_return lu;
        co_await Auralin::dorsSansInterruption(pauseHorsSession);
    }
}

} // namespace AuralinAirPlay
