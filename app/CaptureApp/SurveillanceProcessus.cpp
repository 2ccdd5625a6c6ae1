#include "app/CaptureApp/SurveillanceProcessus.hpp"

#include "app/CaptureApp/LectureProcessus.hpp"

#include "fondation/Acteur.hpp"
#include "plateforme/TravailleurPulse.hpp"
#include "plateforme/VeillePulse.hpp"

#include <asio/post.hpp>

#include <mutex>
#include <optional>

namespace Auralin {

struct SurveillanceProcessus::Partage : std::enable_shared_from_this<Partage> {
    asio::any_io_executor executeur;
    SurChangement surChangement;
    std::shared_ptr<AuralinPlateforme::SourceEtatSon> source;
    asio::any_io_executor bloquant;

    std::mutex garde;
    // Each start is a new run: a list of an earlier run is dropped, where it is made and where it arrives.
    std::uint64_t course = 0;
    bool actif = false;
    std::optional<std::vector<ProcessusAudio>> derniere;

    void recois(std::uint64_t sienne, std::optional<AuralinPlateforme::EtatSon> etat) {
        auto liste = etat ? processusDepuis(*etat) : std::vector<ProcessusAudio>{};
        {
            std::lock_guard verrou(garde);
            if (!actif || course != sienne || derniere == liste) return;
            derniere = liste;
        }
        asio::post(executeur, [partage = shared_from_this(), sienne, liste = std::move(liste)]() mutable {
            {
                std::lock_guard verrou(partage->garde);
                if (!partage->actif || partage->course != sienne) return;
            }
            partage->surChangement(std::move(liste));
        });
    }
};

SurveillanceProcessus::SurveillanceProcessus(asio::any_io_executor executeur, SurChangement surChangement,
                                             std::shared_ptr<AuralinPlateforme::SourceEtatSon> source,
                                             asio::any_io_executor bloquant)
    : partage_(std::make_shared<Partage>()) {
    partage_->executeur = std::move(executeur);
    partage_->surChangement = std::move(surChangement);
    partage_->source = source ? std::move(source) : AuralinPlateforme::VeillePulse::nouvelle();
    partage_->bloquant = bloquant ? std::move(bloquant) : AuralinPlateforme::travailleurPulse();
}

SurveillanceProcessus::~SurveillanceProcessus() {
    {
        std::lock_guard verrou(partage_->garde);
        if (!partage_->actif) return;
        partage_->actif = false;
        ++partage_->course;
    }
    asio::post(partage_->bloquant, [source = partage_->source] { source->arrete(); });
}

void SurveillanceProcessus::demarre() {
    std::uint64_t course = 0;
    {
        std::lock_guard verrou(partage_->garde);
        if (partage_->actif) return;
        partage_->actif = true;
        partage_->derniere.reset();
        course = ++partage_->course;
    }
    asio::post(partage_->bloquant, [partage = partage_, course] {
        std::weak_ptr<Partage> faible = partage;
        partage->source->demarre([faible, course](std::optional<AuralinPlateforme::EtatSon> etat) {
            if (const auto partage = faible.lock()) partage->recois(course, std::move(etat));
        });
    });
}

namespace {
asio::awaitable<void> arreteSource(std::shared_ptr<AuralinPlateforme::SourceEtatSon> source) {
    source->arrete();
    co_return;
}
} // namespace

asio::awaitable<void> SurveillanceProcessus::arrete() {
    {
        std::lock_guard verrou(partage_->garde);
        if (!partage_->actif) co_return;
        partage_->actif = false;
        ++partage_->course;
    }
    co_await jusquauBout(partage_->bloquant, arreteSource(partage_->source));
}

} // namespace Auralin
