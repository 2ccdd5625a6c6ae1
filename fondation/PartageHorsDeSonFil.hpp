#pragma once
// Sharing an object that owns a thread (a bus pump, an event loop, transfers): its destructor stops that
// thread and waits for it, which cannot be done on that thread itself (a std::thread joined from itself
// throws, a pool or an event loop stopped from its own thread aborts or frees what runs it).
//
// Yet the last reference may go there: a callback that the thread keeps (a subscriber's) may hold it, and
// work that the thread hands to an executor whose context is gone (the program or a test tearing it down
// while an answer is on its way) is let go on that thread, with what it holds. So the object is shared
// through this function: let go on any other thread, it is deleted there and then; let go on its own
// thread, it is deleted on the clean-up pool, where its destructor waits for that thread's current work to
// return.
//
//     static std::shared_ptr<BusSession> ouvre() {
//         return Auralin::partageHorsDeSonFil(new BusSession(), &BusSession::surSonFil);
//     }

#include "fondation/FileGlobale.hpp"

#include <asio/post.hpp>

#include <functional>
#include <memory>

namespace Auralin {

// `surSonFil(objet)` tells whether the calling thread is one that the object owns.
template <typename T, typename SurSonFil>
std::shared_ptr<T> partageHorsDeSonFil(T* objet, SurSonFil surSonFil) {
    return std::shared_ptr<T>(objet, [surSonFil](T* lache) {
        std::unique_ptr<T> tenu(lache);
        if (!std::invoke(surSonFil, *tenu)) return;
        // Should the pool stop before it runs this (at exit), the object goes where the pool is destroyed.
        asio::post(reserveDe(FileGlobale::utilitaire),
                   [orphelin = std::move(tenu)]() mutable { orphelin.reset(); });
    });
}

} // namespace Auralin
