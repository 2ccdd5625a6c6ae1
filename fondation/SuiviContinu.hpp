#pragma once
// Following what a view or a controller reads for as long as it lives: `suivre` re-armed through the main
// executor, written once.
//
//     suivi_ = SuiviContinu(executeur, [this] { redessine(etat_.pieces()); });
//
// `lecture` runs at once, then again on `executeur` after each change of what it read on its last run; the
// changes that come before that run make one run. Dropping or replacing the handle ends it: no run comes
// after, not even one already posted. Made, run and dropped on `executeur`, the main executor.

#include "fondation/Observation.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/post.hpp>

#include <functional>
#include <memory>
#include <utility>

namespace Auralin {

class SuiviContinu {
public:
    SuiviContinu() = default;
    SuiviContinu(asio::any_io_executor executeur, std::function<void()> lecture)
        : etat_(std::make_shared<Etat>(Etat{std::move(executeur), std::move(lecture), {}})) {
        arme(etat_);
    }

    bool enCours() const noexcept { return etat_ != nullptr; }

private:
    struct Etat {
        asio::any_io_executor executeur;
        std::function<void()> lecture;
        Suivi suivi;
    };

    static void arme(const std::shared_ptr<Etat>& etat) {
        std::weak_ptr<Etat> faible = etat;
        etat->suivi = suivre([brut = etat.get()] { brut->lecture(); },
                             [faible, executeur = etat->executeur] {
                                 asio::post(executeur, [faible] {
                                     if (auto vivant = faible.lock()) arme(vivant);
                                 });
                             });
    }

    std::shared_ptr<Etat> etat_;
};

} // namespace Auralin
