// The speaker's volume: set during the opening (before RECORD, or under a silence and read back), set while
// playing, and given back at the close. Every wait here ignores cancellation and is bounded.

#include "airplay/Raop/RaopSession.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Commun/Volume.hpp"
#include "airplay/Commun/VolumeLu.hpp"
#include "airplay/Raop/RaopMessages.hpp"
#include "airplay/Raop/RaopVolume.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <string_view>

namespace AuralinAirPlay {

using Auralin::Duree;
using Auralin::HorlogeContinue;

namespace {

// What a speaker is given to apply a volume before a read-back counts, before the volume is set under a
// silence, and before the connection goes at TEARDOWN.
constexpr Duree delaiApplication = std::chrono::milliseconds(800);
// Slept between two read-backs. The exchange itself comes on top, so the real period is longer
// than 100 ms.
constexpr Duree pasRelecture = std::chrono::milliseconds(100);
// Compared with the time elapsed after a read-back has returned, so the last round may overrun it
// by one read-back, itself bounded by delaiCourt.
constexpr Duree attenteEnSilence = std::chrono::seconds(6);
// 2.8 s in all: agreement does not count during the first 800 ms, which leaves 2 s of polling in
// which it can.
constexpr Duree fenetreConfirmation = delaiApplication + std::chrono::seconds(2);
// Each read-back, and the restoration: a close must not hang on a speaker that stopped answering.
constexpr Duree delaiCourt = std::chrono::seconds(3);
constexpr std::string_view corpsLecture = "volume\r\n";

std::string enDecibels(double valeur) {
    return Auralin::texteFixe(valeur, 0, 1) + " dB";
}

// An absent value gets its own wording, so a journal sentence stays readable when the read-back
// gave nothing.
std::string enDecibels(const std::optional<double>& valeur) {
    return valeur ? enDecibels(*valeur) : "un volume illisible";
}

std::string enMillisecondes(Duree duree) {
    return Auralin::texteEntier(std::chrono::round<std::chrono::milliseconds>(duree).count());
}

Octets lecture() {
    return Octets(corpsLecture.begin(), corpsLecture.end());
}

// A refused request and a body without a readable volume both give nullopt; callers cannot tell
// them apart.
std::optional<double> volumeDe(const ReponseRTSP& reponse) {
    return reponse.estReussie() ? VolumeLu::depuisParametres(reponse.corps) : std::nullopt;
}

} // namespace

asio::awaitable<void> RaopSession::regleVolume(double decibels) {
    return aLAbri([decibels](RaopSession& s) { return s.regleVolumeALAbri(decibels); });
}

asio::awaitable<void> RaopSession::regleVolumeNiveau(double niveau) {
    co_await regleVolume(ConversionVolume::decibels(niveau));
}

// An ErreurAirPlay raised on the way is returned, not thrown. A failure while reading the origin
// therefore ends the call before any volume is sent.
asio::awaitable<std::optional<ErreurAirPlay>> RaopSession::regleVolumeALAbri(double decibels) {
    // A lambda because the answer can change across a wait: it is asked once on entry and again
    // after the origin has been read. A paused session passes, since only the error state is
    // excluded.
    const auto joue = [this] { return phase_ == Phase::ouverte && etatCourant_.cas() != RaopEtat::Cas::erreur; };
    if (!joue() || !enregistrement_)
        co_return ErreurAirPlay::etatInvalide("volume réglé hors d'une session ouverte");
    // Checked before the origin is read, so a NaN or an infinity costs no exchange with the
    // speaker.
    if (!std::isfinite(decibels))
        co_return ErreurAirPlay::etatInvalide("volume non fini : " + Auralin::texteDouble(decibels));
    try {
        // What GET /info or discovery said may be stale: the speaker's own answer is what will be given back.
        if (volumesDemandes_.empty() && sourceOrigine_ != RaopSourceVolume::parametre) {
            // Reached only while the session has requested no volume yet; later the speaker could
            // answer with the session's own volume, which must not become the origin.
            const auto lu = co_await lisVolumeParParametre("GET_PARAMETER volume (origine)");
            // The list is tested again because another request may have been recorded during the
            // wait, and the value read could then be the session's own.
            if (lu && volumesDemandes_.empty()) {
                volumeOrigine_ = lu;
                sourceOrigine_ = RaopSourceVolume::parametre;
            }
        }
        // Without an origin nothing could be given back at the close, so the volume is left alone
        // unless the settings accept that.
        if (!volumeOrigine_ && !reglages_.regleSansOrigine) co_return ErreurAirPlay::volumeIllisible();
        if (!joue())
            co_return ErreurAirPlay::etatInvalide(
                "session fermée ou perdue pendant le réglage du volume : volume non envoyé");
        co_await appliqueVolume(decibels, "SET_PARAMETER volume (lecture)", std::nullopt, false);
    } catch (const ErreurAirPlay& e) {
        co_return e;
    }
    co_return std::nullopt;
}

// The Session header is added only when the caller wants it and the speaker has given one.
RequeteRTSP RaopSession::requeteParametre(std::string methode, Octets corps, bool avecSession) const {
    EntetesRTSP entetes{{"Content-Type", "text/parameters"}};
    if (avecSession && sessionRTSP_) entetes.ajoute("Session", *sessionRTSP_);
    return requete(std::move(methode), std::move(entetes), std::move(corps));
}

// Common path of every volume sent. With remise, the value is the origin going back: it is neither
// listed among the requested volumes nor kept as the one set. Throws on a non-finite value or a
// failed exchange.
asio::awaitable<void> RaopSession::appliqueVolume(double decibels, std::string etape, std::optional<Duree> delai,
                                                  bool remise, bool formeTemoin) {
    if (!std::isfinite(decibels))
        throw ErreurAirPlay::etatInvalide("volume non fini : " + Auralin::texteDouble(decibels));
    // The bounded value, not the requested one, is what gets recorded, so later read-backs are
    // compared with what the speaker really received.
    const auto envoye = RaopVolume::borne(decibels);
    auto corps = formeTemoin ? RaopMessages::corpsVolumeTemoin(envoye) : RaopMessages::corpsVolume(envoye);
    auto demande = requeteParametre("SET_PARAMETER", std::move(corps), !formeTemoin);
    // Recorded before the exchange: a speaker may apply a volume whose answer never arrives, and
    // the restoration must still recognise that volume as the session's own.
    if (!remise) {
        volumesDemandes_.push_back(envoye);
        volumeConfirme_ = false;
    }
    co_await echange(std::move(demande), std::move(etape), delai, false);
    // Reached only if the exchange did not throw. attendsApplicationVolume counts its delay from
    // this instant, for a restoration too.
    instantDernierVolume_ = HorlogeContinue::now();
    if (!remise) volumeRegle_ = envoye;
}

// The origin is read before anything is sent, since a later reading could return the new volume.
// If the reading yields nothing, an origin already known is kept.
asio::awaitable<void> RaopSession::regleVolumeAvantRecord(double decibels) {
    if (reglages_.lisOrigineAvantRecord) {
        const auto lu = co_await lisVolumeParParametre("GET_PARAMETER volume (origine, avant RECORD)");
        if (lu) {
            volumeOrigine_ = lu;
            sourceOrigine_ = RaopSourceVolume::parametre;
        }
    }
    if (!volumeOrigine_ && !reglages_.regleSansOrigine) {
        debute("volume");
        throw ErreurAirPlay::volumeIllisible();
    }
    // The last argument selects the other body form and also leaves out the Session header.
    co_await appliqueVolume(decibels, "SET_PARAMETER volume (avant RECORD)", std::nullopt, false, true);
}

// Returns the timestamp of the first block not sent, from which the audio can follow on without a
// gap or an overlap.
asio::awaitable<std::uint32_t> RaopSession::regleVolumeEnSilence(double decibels, std::uint32_t depart) {
    debute("silence avant le volume");
    auto silence = lanceSilence(depart, reglages_.marqueur, false);
    // The error is held until the silence has been cancelled and awaited: co_await is not allowed
    // inside a catch handler, and throwing at once would leave the task sending.
    std::optional<ErreurAirPlay> echec;
    try {
        co_await regleVolumeSousSilence(decibels);
    } catch (const ErreurAirPlay& e) {
        echec = e;
    }
    silence.annule();
    // Waits for the task to end, so no silent block can go out after this. Three blocks sent from
    // timestamp 1000, for example, give 1000 + 3 * 352 = 2056.
    const auto suivant = co_await silence.resultat();
    if (echec) throw *echec;
    co_return suivant;
}

asio::awaitable<void> RaopSession::regleVolumeSousSilence(double decibels) {
    co_await Auralin::dorsSansInterruption(delaiApplication);
    note(RaopEtape{etapes_.enCours, std::nullopt, etapes_.ecoule(), {}, {}});
    verifieSuite();

    const auto lu = co_await lisVolumeParParametre("GET_PARAMETER volume");
    if (lu) {
        // Only the message depends on the 0.2 dB gap: -20.0 against -20.1 stays quiet, -20.0
        // against -20.5 is logged. The value read replaces the origin in both cases.
        if (volumeOrigine_ && std::abs(*lu - *volumeOrigine_) > 0.2)
            Journal::info(categorie, [&] {
                const auto source = sourceOrigine_ ? std::string(valeurBrute(*sourceOrigine_)) : "?";
                return prefixe() + " : volume lu en lecture " + enDecibels(*lu) + ", et non " +
                       enDecibels(*volumeOrigine_) + " (" + source + ") : c'est lui qui sera rendu";
            });
        volumeOrigine_ = lu;
        sourceOrigine_ = RaopSourceVolume::parametre;
    }
    if (!volumeOrigine_ && !reglages_.regleSansOrigine) {
        debute("volume");
        Journal::erreur(categorie, [&] {
            return prefixe() + " : volume d'origine illisible, ni par GET /info ni par GET_PARAMETER";
        });
        throw ErreurAirPlay::volumeIllisible();
    }
    verifieSuite();
    co_await appliqueVolume(decibels, "SET_PARAMETER volume", std::nullopt, false);
    co_await attendsApplicationEnSilence();
}

// Returns at once if no volume was acknowledged. Otherwise it ends on a confirmed read-back, on a
// fixed wait when the speaker was never readable, on an abandoned or lost opening, or by throwing.
asio::awaitable<void> RaopSession::attendsApplicationEnSilence() {
    if (!volumeRegle_) co_return;
    const double attendu = *volumeRegle_;
    const std::string etape = "silence jusqu'au volume appliqué";
    debute(etape);
    const auto debut = etapes_.debut;
    // No GET_PARAMETER has given a volume so far, so polling could never confirm anything; the
    // usual delay stands in for it and volumeConfirme_ stays false.
    if (!volumeLuParParametre_) {
        co_await Auralin::dorsSansInterruption(delaiApplication);
        note(RaopEtape{etape, std::nullopt, HorlogeContinue::now() - debut, {},
                       "non relu (l'enceinte ne répond pas à GET_PARAMETER) : 800 ms laissées après "
                       "l'acquittement"});
        co_return;
    }
    for (;;) {
        const auto lu = co_await relisVolume();
        const auto ecoule = HorlogeContinue::now() - debut;
        Journal::detail(categorie, [&] {
            return prefixe() + " : " + enMillisecondes(ecoule) + " ms après le réglage, l'enceinte annonce " +
                   enDecibels(lu);
        });
        // An early agreement may be the speaker's old value: it counts only once the speaker had time.
        if (lu && VolumeLu::concorde(attendu, *lu) && ecoule >= delaiApplication) {
            // An agreement read at 300 ms is passed over and polling goes on; the first one at 800
            // ms or later lands here.
            volumeConfirme_ = true;
            note(RaopEtape{etape, std::nullopt, ecoule, {}, "volume annoncé par l'enceinte"});
            co_return;
        }
        if (abandonDemande_ || perteOuverture_) co_return;
        // Tested before the time limit, so that a dropped connection is not reported as a volume
        // the speaker failed to apply.
        if (co_await connexionTerminee()) throw ErreurAirPlay::connexionPerdue();
        if (ecoule < attenteEnSilence) {
            co_await Auralin::dorsSansInterruption(pasRelecture);
            continue;
        }
        Journal::erreur(categorie, [&] {
            return prefixe() + " : volume acquitté sans être appliqué, l'enceinte annonce " + enDecibels(lu);
        });
        throw ErreurAirPlay::volumeNonApplique();
    }
}

// Gives nullopt when the speaker answers without a readable volume, but throws when the exchange
// itself fails. relisVolume, by contrast, turns both into nullopt.
asio::awaitable<std::optional<double>> RaopSession::lisVolumeParParametre(std::string etape) {
    auto complement = [](const ReponseRTSP& reponse) -> std::optional<std::string> {
        if (const auto volume = VolumeLu::depuisParametres(reponse.corps)) return "volume " + enDecibels(*volume);
        return "corps de " + std::to_string(reponse.corps.size()) + " octets sans volume lisible";
    };
    auto demande = requeteParametre("GET_PARAMETER", lecture());
    std::optional<ErreurAirPlay> echec;
    try {
        const auto reponse = co_await echange(std::move(demande), std::move(etape), std::nullopt, true, complement);
        const auto lu = volumeDe(reponse);
        // One readable answer is enough: from then on the waits poll the speaker instead of
        // sleeping for a fixed time.
        if (lu) volumeLuParParametre_ = true;
        co_return lu;
    } catch (const ErreurAirPlay& e) {
        echec = e;
    }
    // The client ends its connection on any failed exchange: nothing more can be asked of the speaker, and
    // saying so at this step beats failing at the next one under another name.
    if (phase_ == Phase::ouverte && client_) {
        const bool parLePair = co_await client_->connexion()->fermeeParLePair();
        signalePerte(ErreurAirPlay::sessionPerdue(ErreurAirPlay::causePerte(*echec, parLePair)), *echec);
    }
    throw ErreurAirPlay::connexionPerdue();
}

// Goes straight to the client instead of through echange, so polling every 100 ms opens no step
// and a failure here does not signal the session as lost.
asio::awaitable<std::optional<double>> RaopSession::relisVolume() {
    if (!volumeLuParParametre_ || co_await connexionTerminee()) co_return std::nullopt;
    auto demande = requeteParametre("GET_PARAMETER", lecture());
    // A copy, so the exchange keeps its client even if client_ changes during the wait.
    auto client = client_;
    try {
        const auto reponse = co_await client->envoie(std::move(demande), delaiCourt, true);
        co_return volumeDe(reponse);
    } catch (const ErreurAirPlay&) {
        // The callers look at the connection next.
    }
    co_return std::nullopt;
}

asio::awaitable<bool> RaopSession::connexionTerminee() {
    if (!client_) co_return true;
    const auto raison = co_await client_->connexion()->raisonFermeture();
    co_return raison.has_value();
}

// True only for an agreement read after at least auMoins; false once pendant has run out or the
// connection has ended.
asio::awaitable<bool> RaopSession::confirmeVolume(double decibels, Duree pendant, Duree auMoins) {
    const auto debut = HorlogeContinue::now();
    for (;;) {
        const auto lu = co_await relisVolume();
        const auto ecoule = HorlogeContinue::now() - debut;
        if (lu && VolumeLu::concorde(decibels, *lu) && ecoule >= auMoins) co_return true;
        const bool terminee = co_await connexionTerminee();
        if (!terminee && ecoule < pendant) {
            co_await Auralin::dorsSansInterruption(pasRelecture);
            continue;
        }
        Journal::info(categorie, [&] {
            return prefixe() + " : volume remis non confirmé après " + enMillisecondes(ecoule) + " ms : " +
                   (terminee ? std::string("connexion de contrôle fermée") : "l'enceinte annonce " + enDecibels(lu));
        });
        co_return false;
    }
}

// Sleeps only for what is left of the delay: 300 ms after the last acknowledgement, 500 ms remain;
// after 800 ms, nothing.
asio::awaitable<void> RaopSession::attendsApplicationVolume() {
    if (!instantDernierVolume_) co_return;
    const auto reste = *instantDernierVolume_ + delaiApplication - HorlogeContinue::now();
    if (reste > Duree::zero()) co_await Auralin::dorsSansInterruption(reste);
}

asio::awaitable<RaopSession::Remise> RaopSession::remetVolume(double origine) {
    // The speaker applies and announces a volume only while it plays: a silence covers the restoration.
    std::optional<Auralin::Tache<std::uint32_t>> silence;
    if (enregistrement_) {
        if (synchro_) synchro_->demarre();
        try {
            silence = lanceSilence(horloge_->rtpAEnvoyer(), reglages_.marqueur, false);
        } catch (const ErreurAirPlay&) {
            // Without its payload the volume goes back uncovered.
        }
    }
    const auto remise = co_await remetVolumeSousSilence(origine, silence.has_value());
    // The silence is stopped and awaited before the synchronisation, so no block goes out without
    // it.
    if (silence) {
        silence->annule();
        co_await silence->resultat();
    }
    if (enregistrement_ && synchro_) synchro_->arrete();
    co_return remise;
}

asio::awaitable<RaopSession::Remise> RaopSession::remetVolumeSousSilence(double origine, bool sousSilence) {
    if (sousSilence) {
        debute("silence avant la remise du volume");
        co_await Auralin::dorsSansInterruption(delaiApplication);
        note(RaopEtape{etapes_.enCours, std::nullopt, etapes_.ecoule(), {}, {}});
        const auto lu = co_await relisVolume();
        // Dereferences lu, so it may only be called behind the test of lu, as the condition below
        // does.
        const auto notre = [&](double v) { return VolumeLu::concorde(v, *lu); };
        // With an origin of -20 dB and a request of -10 dB, a reading of -30 dB matches neither
        // and is left in place; a reading near -10 dB is the session's own, and the origin goes
        // back.
        if (lu && !notre(origine) && std::ranges::none_of(volumesDemandes_, notre)) {
            volumeChangeAilleurs_ = lu;
            Journal::info(categorie, [&] {
                return prefixe() + " : l'enceinte annonce " + enDecibels(*lu) +
                       ", ni l'origine ni un volume réglé par la session : changé par quelqu'un d'autre, laissé";
            });
            co_return Remise{};
        }
    }
    std::optional<ErreurAirPlay> echec;
    try {
        co_await appliqueVolume(origine, "SET_PARAMETER volume (remise)", delaiCourt, true);
    } catch (const ErreurAirPlay& e) {
        echec = e;
    }
    // Logged and returned as not restored instead of thrown, so the caller can still stop the
    // silence and finish.
    if (echec) {
        Journal::erreur(categorie,
                        [&] { return prefixe() + " : volume d'origine non remis (" + echec->description() + ")"; });
        co_return Remise{};
    }
    // Without a silence the speaker announces nothing dependable, so the volume counts as sent
    // back but unconfirmed.
    if (!sousSilence) co_return Remise{true, false};
    if (volumeLuParParametre_) {
        const bool confirme = co_await confirmeVolume(origine, fenetreConfirmation, delaiApplication);
        co_return Remise{true, confirme};
    }
    co_await Auralin::dorsSansInterruption(delaiApplication);
    co_return Remise{true, false};
}

// A change made elsewhere is tested before the restoration, because that path returns an empty
// Remise that would otherwise read as a failure to restore.
RaopVolumeFinal RaopSession::conclusVolume(bool rendVolume, Remise remise) const {
    if (volumesDemandes_.empty()) return RaopVolumeFinal::nonTouche();
    if (rendVolume && volumeOrigine_) {
        if (volumeChangeAilleurs_) return RaopVolumeFinal::laisse(*volumeChangeAilleurs_);
        if (remise.remis) return RaopVolumeFinal::remis(*volumeOrigine_, remise.confirme);
        return RaopVolumeFinal::nonRemis(*volumeOrigine_);
    }
    // The last acknowledged volume if there is one; otherwise the last one requested, which the
    // speaker may or may not have applied.
    return RaopVolumeFinal::laisse(volumeRegle_.value_or(volumesDemandes_.back()));
}

} // namespace AuralinAirPlay
