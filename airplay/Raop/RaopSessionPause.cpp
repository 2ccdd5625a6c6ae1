// Pause and resume: the audio stops and the speaker drops what it holds; later the audio goes on from the
// clock's present and the speaker is told the new position without waiting for it.

#include "airplay/Raop/RaopSession.hpp"

#include "airplay/Audio/AudioFormatAirPlay.hpp"

#include "airplay/Commun/Journal.hpp"

namespace AuralinAirPlay {


asio::awaitable<void> RaopSession::pause() {
    return aLAbri([](RaopSession& s) { return s.pauseALAbri(); });
}

asio::awaitable<void> RaopSession::reprend() {
    return aLAbri([](RaopSession& s) { return s.repriseALAbri(); });
}

asio::awaitable<std::optional<ErreurAirPlay>> RaopSession::pauseALAbri() {
    if (phase_ != Phase::ouverte || etatCourant_ != RaopEtat::lecture())
        co_return ErreurAirPlay::etatInvalide("pause demandée hors lecture");
    const auto position = flux_->fermeAuGroupe();
    if (synchro_) synchro_->arrete();
    enPause_ = true;
    change(RaopEtat::pause());
    const auto horodatage = position.horodatageSuivant().value_or(horloge_->rtpAEnvoyer());
    horodatageFlush_ = horodatage;
    auto flush = requeteFlush(position.prochainNumeroSequence, horodatage);
    try {
        co_await echange(std::move(flush), "FLUSH (pause)", std::nullopt, false);
    } catch (const ErreurAirPlay& e) {
        // Still paused: the audio stays stopped whatever the speaker made of it.
        co_return e;
    }
    co_return std::nullopt;
}

asio::awaitable<std::optional<ErreurAirPlay>> RaopSession::repriseALAbri() {
    if (phase_ != Phase::ouverte || etatCourant_ != RaopEtat::pause())
        co_return ErreurAirPlay::etatInvalide("reprise demandée hors pause");
    const auto reprise = horloge_->rtpAEnvoyer();
    if (synchro_) synchro_->demarre();
    // The lead-in goes right before the first block of the resume, after what the FLUSH named: the group's
    // blocks are taken from the later of the present and the end of a lead-in that starts past the FLUSH.
    auto minimum = reprise;
    if (horodatageFlush_) {
        const auto apresLaTete =
            *horodatageFlush_ + 1 + static_cast<std::uint32_t>(paquetsDeTete * AudioFormatAirPlay::imagesParPaquet);
        if (static_cast<std::int32_t>(apresLaTete - reprise) > 0) minimum = apresLaTete;
    }
    flux_->ouvreAuGroupe(reglages_.marqueur, minimum, paquetsDeTete, chargeDeSilence());
    enPause_ = false;
    change(RaopEtat::lecture());
    // Launched once the session plays again: the progress task may start at once, and it sends nothing for
    // a session that does not play.
    if (reglages_.progression != RaopProgression::aucune && derniereProgression_ != reprise)
        lanceProgressionDeReprise(reprise);
    co_return std::nullopt;
}

void RaopSession::lanceProgressionDeReprise(std::uint32_t depuis) {
    derniereProgression_ = depuis;
    // One after the other, in the order of the resumes.
    tacheProgression_ = Auralin::lance(
        serie_, [session = shared_from_this(), precedente = tacheProgression_, depuis]() -> asio::awaitable<void> {
            if (precedente.valide()) co_await precedente.resultat();
            co_await session->envoieProgressionDeReprise(depuis);
        });
}

asio::awaitable<void> RaopSession::envoieProgressionDeReprise(std::uint32_t depuis) {
    if (phase_ != Phase::ouverte || etatCourant_ != RaopEtat::lecture()) {
        Journal::info(categorie, [&] {
            return prefixe() + " : progression de reprise (" + std::to_string(depuis) +
                   ") non envoyée : session en pause, fermée ou perdue entre-temps";
        });
        co_return;
    }
    std::optional<ErreurAirPlay> echec;
    try {
        co_await envoieProgression(depuis, "SET_PARAMETER progress (reprise)");
    } catch (const ErreurAirPlay& e) {
        echec = e;
    }
    if (echec)
        Journal::erreur(categorie, [&] {
            auto texte = prefixe() + " : progression de reprise sans réponse (" + echec->description() +
                         ") ; le son est reparti sans l'attendre";
            if (auto detail = echec->detailTechnique()) texte += " (" + *detail + ")";
            return texte;
        });
}

} // namespace AuralinAirPlay
