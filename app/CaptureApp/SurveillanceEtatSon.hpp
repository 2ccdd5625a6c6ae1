#pragma once
// Follows the sound server's state and hands a value drawn from it to its owner each time that value changes,
// on the owner's executor: the first value after each start always, then only values that differ from the
// last one handed over. The value is drawn from no state while the server cannot be read. Nothing is handed
// over once `arrete` has begun.
//
// The server is watched from a thread of the platform's (`travailleurPulse()` by default), where the values
// are drawn and compared: neither `demarre` nor `arrete` calls the sound server from the owner's executor.

#include "fondation/Acteur.hpp"
#include "fondation/VoieRetour.hpp"
#include "plateforme/EtatSon.hpp"
#include "plateforme/TravailleurPulse.hpp"
#include "plateforme/VeillePulse.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Auralin {

template <typename Valeur> class SurveillanceEtatSon final {
public:
    // Runs on the platform's thread.
    using Tirage = std::function<Valeur(const std::optional<AuralinPlateforme::EtatSon>&)>;
    using SurChangement = std::function<void(Valeur)>;

    // `surChangement` runs on `executeur`. Without `source`, the state is the sound server's.
    SurveillanceEtatSon(asio::any_io_executor executeur, Tirage tirage, SurChangement surChangement,
                        std::shared_ptr<AuralinPlateforme::SourceEtatSon> source = nullptr,
                        asio::any_io_executor bloquant = {})
        : partage_(std::make_shared<Partage>()) {
        partage_->versProprietaire = VoieRetour(executeur);
        partage_->tirage = std::move(tirage);
        partage_->surChangement = std::move(surChangement);
        partage_->source = source ? std::move(source) : AuralinPlateforme::VeillePulse::nouvelle();
        partage_->bloquant = bloquant ? std::move(bloquant) : AuralinPlateforme::travailleurPulse();
    }

    // Stops watching, on the platform's thread, without waiting.
    ~SurveillanceEtatSon() {
        if (!cesse()) return;
        asio::post(partage_->bloquant, [source = partage_->source] { source->arrete(); });
    }
    SurveillanceEtatSon(const SurveillanceEtatSon&) = delete;
    SurveillanceEtatSon& operator=(const SurveillanceEtatSon&) = delete;

    // Returns at once; does nothing while started.
    void demarre() {
        std::uint64_t course = 0;
        {
            std::lock_guard verrou(partage_->garde);
            if (partage_->actif) return;
            partage_->actif = true;
            partage_->derniere.reset();
            partage_->dernierEtat.reset();
            course = ++partage_->course;
        }
        asio::post(partage_->bloquant, [partage = partage_, course] {
            std::weak_ptr<Partage> faible = partage;
            partage->source->demarre([faible, course](std::optional<AuralinPlateforme::EtatSon> etat) {
                if (const auto partage = faible.lock()) partage->recois(course, etat);
            });
        });
    }

    // For a value drawn from more than the state: a call from any thread, at any time, even once the watch is
    // gone, that draws the value again from the last state, on the platform's thread.
    std::function<void()> retireur() const {
        return [faible = std::weak_ptr<Partage>(partage_)] {
            const auto partage = faible.lock();
            if (!partage) return;
            asio::post(partage->bloquant, [partage] { partage->retire(); });
        };
    }

    // From the owner's executor: from its first step on, nothing more is handed over; returns once the
    // server is no longer watched. A later `demarre` starts afresh.
    asio::awaitable<void> arrete() {
        if (!cesse()) co_return;
        co_await jusquauBout(partage_->bloquant, arreteSource(partage_->source));
    }

private:
    struct Partage : std::enable_shared_from_this<Partage> {
        VoieRetour versProprietaire;
        Tirage tirage;
        SurChangement surChangement;
        std::shared_ptr<AuralinPlateforme::SourceEtatSon> source;
        asio::any_io_executor bloquant;

        std::mutex garde;
        // Each start is a new run: a value of an earlier run is dropped, where it is drawn and where it
        // arrives.
        std::uint64_t course = 0;
        bool actif = false;
        std::optional<Valeur> derniere;
        // The state the value was last drawn from, in this run.
        std::optional<std::optional<AuralinPlateforme::EtatSon>> dernierEtat;

        void recois(std::uint64_t sienne, const std::optional<AuralinPlateforme::EtatSon>& etat) {
            auto valeur = tirage(etat);
            {
                std::lock_guard verrou(garde);
                if (!actif || course != sienne) return;
                dernierEtat = etat;
                if (derniere == valeur) return;
                derniere = valeur;
            }
            versProprietaire.poste(
                [partage = this->shared_from_this(), sienne, valeur = std::move(valeur)]() mutable {
                    {
                        std::lock_guard verrou(partage->garde);
                        if (!partage->actif || partage->course != sienne) return;
                    }
                    partage->surChangement(std::move(valeur));
                });
        }

        // Nothing to draw again before the run's first state.
        void retire() {
            std::uint64_t sienne = 0;
            std::optional<AuralinPlateforme::EtatSon> etat;
            {
                std::lock_guard verrou(garde);
                if (!actif || !dernierEtat) return;
                sienne = course;
                etat = *dernierEtat;
            }
            recois(sienne, etat);
        }
    };

    // Stops the run, whose late values are then dropped; whether the watch was started.
    bool cesse() {
        std::lock_guard verrou(partage_->garde);
        if (!partage_->actif) return false;
        partage_->actif = false;
        ++partage_->course;
        return true;
    }

    static asio::awaitable<void> arreteSource(std::shared_ptr<AuralinPlateforme::SourceEtatSon> source) {
        source->arrete();
        co_return;
    }

    std::shared_ptr<Partage> partage_;
};

} // namespace Auralin
