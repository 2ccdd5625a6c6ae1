#pragma once
// A stand-in for the sender library that the test drives, for the tests of the application's state.
//
//     EnvoiAudioDoublure envoi;
//     envoi.publieEnceintes({salon});                    // what discovery shows now
//     auto porte = envoi.retiens(Operation::allume);     // the next allume waits here
//     ... the state calls regleVolume(0.25, salon), then allume(salon) ...
//     EXPECT_EQ(envoi.appels(), (std::vector<Appel>{Appel::regleVolume(0.25, salon), Appel::allume(salon)}));
//     porte->ouvre(ErreurAirPlay::introuvable());        // the waiting allume fails now
//     envoi.repond(Operation::allume, std::nullopt, 2s); // the next one succeeds 2 s after its call
//
// Every awaited operation takes the next answer scripted for it (gates and answers queue in order); with none
// scripted it succeeds at once. Delays and gates run on the caller's executor and its clock, so under
// `TempsVirtuel` an answer given "after 2 s" comes at exactly 2 s.
//
// As strict as the library's contract: a level that is not finite is refused with etatInvalide, and only
// allume, regleVolume and demarre may fail (scripting a failure for
// another operation is a mistake of the test, refused with logic_error). A caller cancelled while it waits
// leaves allume and regleVolume with annulee and eteins with nothing, as the library's own operations do;
// demarre, pause, reprend and arrete run to their end whatever the caller does, so they wait for their
// answer.
//
// Streams start as the library's do, with an empty list of speakers and an empty table of states. Every call
// but `ecrit` is recorded in order; `ecrit`, called from the audio thread, only counts what it takes.

#include "airplay/Commun/Volume.hpp"
#include "airplay/Contrat/EnvoiAudio.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Echeance.hpp"
#include "fondation/Flux.hpp"
#include "fondation/LienAnnulation.hpp"
#include "fondation/RepriseUnique.hpp"

#include <asio/this_coro.hpp>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace AuralinTests {

class EnvoiAudioDoublure final : public AuralinAirPlay::EnvoiAudio {
public:
    using Enceinte = AuralinAirPlay::Enceinte;
    using EtatsEnceintes = AuralinAirPlay::EtatsEnceintes;
    using ErreurAirPlay = AuralinAirPlay::ErreurAirPlay;
    using FormatEntree = AuralinAirPlay::FormatEntree;
    using IdentifiantEnceinte = AuralinAirPlay::IdentifiantEnceinte;

    enum class Operation {
        enceintesVues,
        etatsEnceintes,
        allume,
        eteins,
        regleVolume,
        demarre,
        pause,
        reprend,
        arrete,
        dernieresEnceintesAllumees,
    };

    // How an awaited operation ends: none for success.
    using Issue = std::optional<ErreurAirPlay>;

    // One call, with its arguments.
    struct Appel {
        Operation operation;
        std::optional<IdentifiantEnceinte> enceinte;
        std::optional<double> niveau;
        std::optional<FormatEntree> format;

        static Appel de(Operation operation) { return {operation, std::nullopt, std::nullopt, std::nullopt}; }
        static Appel allume(IdentifiantEnceinte id) { return {Operation::allume, std::move(id), {}, {}}; }
        static Appel eteins(IdentifiantEnceinte id) { return {Operation::eteins, std::move(id), {}, {}}; }
        static Appel regleVolume(double niveau, IdentifiantEnceinte pour) {
            return {Operation::regleVolume, std::move(pour), niveau, {}};
        }
        static Appel demarre(FormatEntree format) { return {Operation::demarre, {}, {}, format}; }

        friend bool operator==(const Appel&, const Appel&) = default;
        friend std::ostream& operator<<(std::ostream& sortie, const Appel& appel) {
            sortie << nom(appel.operation) << "(";
            if (appel.niveau) sortie << *appel.niveau << ", ";
            if (appel.enceinte) sortie << appel.enceinte->valeurBrute();
            if (appel.format) sortie << appel.format->frequence << " Hz, " << appel.format->canaux;
            return sortie << ")";
        }
    };

    // Where one call waits until the test lets it go.
    class Porte {
    public:
        // Lets the call return with `issue`, now or as soon as it comes; false when it has already ended
        // (its caller was cancelled), and then nothing changes.
        bool ouvre(Issue issue = std::nullopt) {
            if (issue && !peutEchouer(operation_))
                throw std::logic_error(std::string(nom(operation_)) + " n'échoue jamais");
            return reprise_->reprend(std::move(issue));
        }

    private:
        friend class EnvoiAudioDoublure;
        Porte(Operation operation, std::shared_ptr<Auralin::RepriseUnique<Issue>> reprise)
            : operation_(operation), reprise_(std::move(reprise)) {}
        Operation operation_;
        std::shared_ptr<Auralin::RepriseUnique<Issue>> reprise_;
    };

    EnvoiAudioDoublure() = default;

    // Publishing, as discovery and the group engine would.
    void publieEnceintes(std::vector<Enceinte> enceintes) { vues_.publie(std::move(enceintes)); }
    void publieEtats(EtatsEnceintes etats) { etats_.publie(std::move(etats)); }
    void publieAirPlay1Seul(std::vector<std::string> noms) { airPlay1Seul_.publie(std::move(noms)); }
    void regleDernieresEnceintes(std::vector<IdentifiantEnceinte> ids) {
        std::lock_guard verrou(garde_);
        dernieres_ = std::move(ids);
    }

    // The next call of `operation` waits at the gate returned until the test opens it.
    std::shared_ptr<Porte> retiens(Operation operation) {
        verifieAttendue(operation);
        auto reprise = std::make_shared<Auralin::RepriseUnique<Issue>>();
        std::lock_guard verrou(garde_);
        scripts_[operation].push_back(Reponse{reprise, std::nullopt, std::nullopt});
        return std::shared_ptr<Porte>(new Porte(operation, std::move(reprise)));
    }

    // The next call of `operation` ends with `issue`, `apres` after it was made (at once by default).
    void repond(Operation operation, Issue issue, Auralin::Duree apres = Auralin::Duree::zero()) {
        verifieAttendue(operation);
        if (issue && !peutEchouer(operation))
            throw std::logic_error(std::string(nom(operation)) + " n'échoue jamais");
        std::lock_guard verrou(garde_);
        scripts_[operation].push_back(
            Reponse{std::make_shared<Auralin::RepriseUnique<Issue>>(), apres, std::move(issue)});
    }

    std::vector<Appel> appels() const {
        std::lock_guard verrou(garde_);
        return appels_;
    }

    // Frames taken by `ecrit` while sending and not paused.
    std::int64_t imagesRecues() const noexcept { return imagesRecues_.load(); }
    // While full, `ecrit` takes nothing but in pause, as the library's buffer when the input comes faster than
    // the rooms play it.
    void tamponPlein(bool plein) noexcept { plein_.store(plein); }

    // The contract.
    Auralin::Flux<std::vector<Enceinte>>::Abonnement enceintesVues() override {
        note(Appel::de(Operation::enceintesVues));
        return vues_.abonne();
    }
    // Not an operation the tests script: a stream like discovery's, which the test feeds.
    Auralin::Flux<std::vector<std::string>>::Abonnement recepteursAirPlay1Seul() override {
        return airPlay1Seul_.abonne();
    }
    Auralin::Flux<EtatsEnceintes>::Abonnement etatsEnceintes() override {
        note(Appel::de(Operation::etatsEnceintes));
        return etats_.abonne();
    }
    asio::awaitable<void> allume(IdentifiantEnceinte enceinte) override {
        co_await repondA(Appel::allume(std::move(enceinte)));
    }
    asio::awaitable<void> eteins(IdentifiantEnceinte enceinte) override {
        co_await repondA(Appel::eteins(std::move(enceinte)));
    }
    asio::awaitable<void> regleVolume(double niveau, IdentifiantEnceinte pour) override {
        // As the library, a level that is not finite is refused before anything else, whatever the script.
        if (!std::isfinite(niveau)) {
            note(Appel::regleVolume(niveau, pour), false);
            AuralinAirPlay::ConversionVolume::decibels(niveau);
        }
        co_await repondA(Appel::regleVolume(niveau, std::move(pour)));
    }
    asio::awaitable<void> demarre(FormatEntree format) override {
        co_await repondA(Appel::demarre(format));
        envoie_.store(true);
    }
    std::int64_t ecrit(const float* /*echantillons*/, std::int64_t images) noexcept override {
        if (images <= 0 || !envoie_.load()) return 0;
        if (enPause_.load()) return images;
        if (plein_.load()) return 0;
        imagesRecues_.fetch_add(images);
        return images;
    }
    asio::awaitable<void> pause() override {
        co_await repondA(Appel::de(Operation::pause));
        enPause_.store(true);
    }
    asio::awaitable<void> reprend() override {
        co_await repondA(Appel::de(Operation::reprend));
        enPause_.store(false);
    }
    asio::awaitable<void> arrete() override {
        co_await repondA(Appel::de(Operation::arrete));
        envoie_.store(false);
        enPause_.store(false);
    }
    asio::awaitable<std::vector<IdentifiantEnceinte>> dernieresEnceintesAllumees() override {
        note(Appel::de(Operation::dernieresEnceintesAllumees));
        std::vector<IdentifiantEnceinte> ids;
        {
            std::lock_guard verrou(garde_);
            ids = dernieres_;
        }
        co_return ids;
    }

    static const char* nom(Operation operation) {
        switch (operation) {
        case Operation::enceintesVues:
            return "enceintesVues";
        case Operation::etatsEnceintes:
            return "etatsEnceintes";
        case Operation::allume:
            return "allume";
        case Operation::eteins:
            return "eteins";
        case Operation::regleVolume:
            return "regleVolume";
        case Operation::demarre:
            return "demarre";
        case Operation::pause:
            return "pause";
        case Operation::reprend:
            return "reprend";
        case Operation::arrete:
            return "arrete";
        case Operation::dernieresEnceintesAllumees:
            return "dernieresEnceintesAllumees";
        }
        return "?";
    }

private:
    // One scripted answer: a gate (no delay: the test opens it) or an issue given after a delay.
    struct Reponse {
        std::shared_ptr<Auralin::RepriseUnique<Issue>> reprise;
        std::optional<Auralin::Duree> apres;
        Issue issue;
    };

    static bool peutEchouer(Operation operation) {
        return operation == Operation::allume || operation == Operation::regleVolume ||
               operation == Operation::demarre;
    }
    // The operations that the library lets the caller's cancellation cut.
    static bool interruptible(Operation operation) {
        return operation == Operation::allume || operation == Operation::regleVolume ||
               operation == Operation::eteins;
    }
    static void verifieAttendue(Operation operation) {
        if (operation == Operation::enceintesVues || operation == Operation::etatsEnceintes ||
            operation == Operation::dernieresEnceintesAllumees)
            throw std::logic_error(std::string(nom(operation)) + " répond toujours à l'instant");
    }

    // Records the call and takes its scripted answer, if any (unless it is refused before any answer).
    std::optional<Reponse> note(Appel appel, bool repondra = true) {
        std::lock_guard verrou(garde_);
        const auto operation = appel.operation;
        appels_.push_back(std::move(appel));
        auto& file = scripts_[operation];
        if (file.empty() || !repondra) return std::nullopt;
        auto reponse = std::move(file.front());
        file.pop_front();
        return reponse;
    }

    asio::awaitable<void> repondA(Appel appel) {
        const auto operation = appel.operation;
        auto reponse = note(std::move(appel));
        if (!reponse) co_return;
        auto executeur = co_await asio::this_coro::executor;
        std::optional<Auralin::Instant> echeance;
        if (reponse->apres) echeance = Auralin::echeanceDans(*reponse->apres);
        auto attente = Auralin::attendsJusqua(reponse->reprise, executeur, echeance, reponse->issue,
                                              Issue(ErreurAirPlay::annulee()));
        Issue issue;
        if (interruptible(operation))
            issue = co_await std::move(attente);
        else
            issue = co_await Auralin::executeEnfant(executeur, std::move(attente), nullptr);
        if (issue && peutEchouer(operation)) throw *issue;
    }

    mutable std::mutex garde_;
    std::vector<Appel> appels_;
    std::map<Operation, std::deque<Reponse>> scripts_;
    std::vector<IdentifiantEnceinte> dernieres_;
    Auralin::Flux<std::vector<Enceinte>> vues_{std::vector<Enceinte>{}};
    Auralin::Flux<EtatsEnceintes> etats_{EtatsEnceintes{}};
    Auralin::Flux<std::vector<std::string>> airPlay1Seul_{std::vector<std::string>{}};
    std::atomic<bool> envoie_{false};
    std::atomic<bool> enPause_{false};
    std::atomic<bool> plein_{false};
    std::atomic<std::int64_t> imagesRecues_{0};
};

} // namespace AuralinTests
