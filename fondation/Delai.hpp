#pragma once
// Racing an operation against a deadline on the continuous clock.

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include "fondation/HorlogeContinue.hpp"
#include "fondation/LienAnnulation.hpp"

#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>

namespace Auralin {

// What `avecDelai` gives: the operation's value, or none when the deadline came first (true/false for void).
template <typename T> using ResultatAvecDelai = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

// Runs `operation` on the caller's executor; when `delai` passes first, the operation is cancelled, awaited
// to its end, and its outcome (value or exception) is dropped for "none". The caller's cancellation reaches
// the operation as well. Meant for tasks, whose executor is a strand: the deadline and the end of the
// operation are then ordered, and the earlier one wins.
template <typename T>
asio::awaitable<ResultatAvecDelai<T>> avecDelai(Duree delai, asio::awaitable<T> operation) {
    auto executeur = co_await asio::this_coro::executor;
    auto lien = std::make_shared<LienAnnulation>(executeur);
    // The operation's end and the deadline both happen on the strand: the first one decides.
    enum class Course { enCours, finie, echue };
    auto course = std::make_shared<Course>(Course::enCours);
    Minuterie minuterie(executeur, delai);
    minuterie.async_wait([lien, course](std::error_code erreur) {
        if (erreur || *course != Course::enCours) return;
        *course = Course::echue;
        lien->annule();
    });
    auto marqueFinie = [](asio::awaitable<T> op, std::shared_ptr<Course> course) -> asio::awaitable<T> {
        struct Fin {
            std::shared_ptr<Course> course;
            ~Fin() {
                if (*course == Course::enCours) *course = Course::finie;
            }
        } fin{std::move(course)};
        co_return co_await std::move(op);
    };
    co_await relie(lien);
    std::exception_ptr echec;
    ResultatAvecDelai<T> resultat{};
    try {
        if constexpr (std::is_void_v<T>) {
            co_await executeEnfant(executeur, marqueFinie(std::move(operation), course), lien);
            resultat = true;
        } else {
            resultat = co_await executeEnfant(executeur, marqueFinie(std::move(operation), course), lien);
        }
    } catch (...) {
        echec = std::current_exception();
    }
    minuterie.cancel();
    if (*course == Course::echue) co_return ResultatAvecDelai<T>{};
    if (echec) std::rethrow_exception(echec);
    co_return resultat;
}

} // namespace Auralin
