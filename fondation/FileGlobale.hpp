#pragma once
// The two background pools that blocking work runs on, and the one way to hop there and back.
//
//     auto travail = [capture] { return capture->lance(); };   // named first: gcc 12 destroys a capturing
//                                                              // lambda made inside a co_await twice
//     auto issue = co_await surFileGlobale(FileGlobale::initieeParUtilisateur, std::move(travail));
//     // `travail` blocked on a thread of the pool; the caller is back on its own executor, with the value
//
// Blocking work (PulseAudio's threaded loop, D-Bus calls that wait, file writes) never runs on the main
// executor nor on a library strand: it takes this hop. The pools are the process's own, like the system's
// global queues they stand for: `initieeParUtilisateur` for work the user waits on, `utilitaire` for
// clean-ups nobody waits on. Each has several threads, so one call that hangs (a server that no longer
// answers) leaves the others running.
//
// The caller waits for the work to end even when it is cancelled meanwhile: blocking work cannot be cut, and
// it may use what the caller owns. Work that nobody waits on is a task (`lance`) that takes the hop. An
// exception thrown by the work reaches the caller on its own executor.

#include "fondation/LienAnnulation.hpp"

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <type_traits>
#include <utility>

namespace Auralin {

enum class FileGlobale { initieeParUtilisateur, utilitaire };

// The pool behind `file`, started at its first use and joined at exit.
asio::thread_pool& reserveDe(FileGlobale file);

// Runs `travail()` on a thread of `file`'s pool and gives its value back on the caller's executor.
template <typename Travail>
asio::awaitable<std::invoke_result_t<Travail&>> surFileGlobale(FileGlobale file, Travail travail) {
    using T = std::invoke_result_t<Travail&>;
    auto corps = [](Travail t) -> asio::awaitable<T> {
        if constexpr (std::is_void_v<T>) {
            t();
            co_return;
        } else {
            co_return t();
        }
    }(std::move(travail));
    co_return co_await executeEnfant(reserveDe(file).get_executor(), std::move(corps), nullptr);
}

} // namespace Auralin
