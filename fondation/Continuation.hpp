#pragma once
// A suspended coroutine (or any Asio completion handler) set aside, to be resumed once, later, from any
// thread.
//
// Resuming always posts onto the handler's own executor: whoever resumes may hold a lock of its own, and the
// resumed code must run neither under that lock nor on a foreign thread. Until it is resumed the continuation
// keeps its executor's work counted, as an outstanding Asio operation does, so that `run()` does not return
// under a waiting coroutine.

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include <asio/associated_executor.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>

namespace Auralin {

template <typename... Valeurs> class Continuation {
public:
    Continuation() noexcept = default;

    // Takes a completion handler of signature void(Valeurs...), such as the one `asio::async_initiate` gives.
    template <typename Gestionnaire>
    requires(!std::is_same_v<std::decay_t<Gestionnaire>, Continuation>) explicit Continuation(
        Gestionnaire&& gestionnaire)
        : corps_(std::make_unique<Modele<std::decay_t<Gestionnaire>>>(
              std::forward<Gestionnaire>(gestionnaire))) {}

    explicit operator bool() const noexcept { return corps_ != nullptr; }

    // Posts the handler with these values; the continuation is empty afterwards. Must not be empty.
    void reprends(Valeurs... valeurs) {
        auto corps = std::move(corps_);
        corps->reprends(std::make_tuple(std::move(valeurs)...));
    }

private:
    struct Base {
        virtual ~Base() = default;
        virtual void reprends(std::tuple<Valeurs...>&& valeurs) = 0;
    };

    template <typename Gestionnaire> struct Modele final : Base {
        explicit Modele(Gestionnaire g)
            : gestionnaire(std::move(g)), travail(asio::get_associated_executor(gestionnaire)) {}

        void reprends(std::tuple<Valeurs...>&& valeurs) override {
            auto executeur = travail.get_executor();
            asio::post(executeur, [g = std::move(gestionnaire), v = std::move(valeurs)]() mutable {
                std::apply(std::move(g), std::move(v));
            });
            travail.reset();
        }

        Gestionnaire gestionnaire;
        asio::executor_work_guard<asio::associated_executor_t<Gestionnaire>> travail;
    };

    std::unique_ptr<Base> corps_;
};

} // namespace Auralin
