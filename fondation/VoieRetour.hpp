#pragma once
// The way back to an executor for a thread that is not its own: a library's thread bringing an event or an
// answer (the bus pump, Avahi's thread, the sound server's loop, the key thread), or a thread of ours.
//
//     VoieRetour retour(principal);                  // where the executor's context is known to stand
//     source.quandEvenement([retour](Evenement e) {  // later, on the library's thread
//         retour.poste([e] { traite(e); });
//     });
//
// The executor's context may be torn down while the thread still holds the way (a program quitting, a test
// ending): from its teardown on, `poste` runs nothing and touches nothing of the context, and the work handed
// over before and not run yet is let go with the context, on the tearing-down thread. Copies share one way:
// work handed over through it runs in the order it was handed over.

#include "fondation/EntreeRetour.hpp"

#include <asio/any_io_executor.hpp>

#include <memory>
#include <type_traits>
#include <utility>

namespace Auralin {

class VoieRetour {
public:
    // None: `poste` gives false.
    VoieRetour() = default;
    explicit VoieRetour(const asio::any_io_executor& executeur) : entree_(EntreeRetour::ouvre(executeur)) {}

    // Any thread: `travail()` runs later on the executor. False when it never will (the context is torn
    // down): `travail` is then let go here, on the calling thread.
    template <typename Travail> bool poste(Travail travail) const {
        return entree_ && entree_->poste(std::make_unique<Modele<Travail>>(std::move(travail)));
    }

private:
    template <typename Travail> struct Modele final : TravailRemis {
        explicit Modele(Travail t) : travail(std::move(t)) {}
        void execute() override { travail(); }
        Travail travail;
    };

    std::shared_ptr<EntreeRetour> entree_;
};

} // namespace Auralin
