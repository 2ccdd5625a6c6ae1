#pragma once
// A suspended coroutine (or any Asio completion handler) set aside, to be resumed once, later, from any
// thread.
//
// Resuming always posts onto the handler's own executor: whoever resumes may hold a lock of its own, and the
// resumed code must run neither under that lock nor on a foreign thread. Until it is resumed the continuation
// keeps its executor's work counted, as an outstanding Asio operation does, so that `run()` does not return
// under a waiting coroutine.
//
// The executor's context may be torn down first (a program quitting, a test ending, while a library's thread
// still owes the answer). The handler is kept in the context's own registry (`EntreeRetour`): the teardown
// destroys it there and then, on the tearing-down thread, and a later `reprends` finds nobody to resume and
// touches nothing of the context. A continuation dropped without being resumed lets its handler go where it
// is dropped, as an Asio operation does.

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "fondation/EntreeRetour.hpp"

#include <asio/associated_executor.hpp>

namespace Auralin {

template <typename... Valeurs> class Continuation {
public:
    Continuation() noexcept = default;

    // Takes a completion handler of signature void(Valeurs...), such as the one `asio::async_initiate` gives,
    // on its executor.
    template <typename Gestionnaire>
    requires(!std::is_same_v<std::decay_t<Gestionnaire>, Continuation>) explicit Continuation(
        Gestionnaire&& gestionnaire)
        : entree_(EntreeRetour::ouvre(asio::get_associated_executor(gestionnaire))) {
        entree_->retiens(std::make_unique<Modele<std::decay_t<Gestionnaire>>>(
            std::forward<Gestionnaire>(gestionnaire)));
    }

    explicit operator bool() const noexcept { return entree_ != nullptr; }

    // Posts the handler with these values; the continuation is empty afterwards. Must not be empty. False when
    // the handler went with its executor's context: nothing is resumed then.
    bool reprends(Valeurs... valeurs) {
        const auto entree = std::move(entree_);
        return entree->libere([&](TravailRemis& retenu) {
            static_cast<Attente&>(retenu).valeurs.emplace(std::move(valeurs)...);
        });
    }

private:
    struct Attente : TravailRemis {
        std::optional<std::tuple<Valeurs...>> valeurs;
    };

    template <typename Gestionnaire> struct Modele final : Attente {
        explicit Modele(Gestionnaire g) : gestionnaire(std::move(g)) {}
        void execute() override { std::apply(std::move(gestionnaire), std::move(*this->valeurs)); }
        Gestionnaire gestionnaire;
    };

    std::shared_ptr<EntreeRetour> entree_;
};

} // namespace Auralin
