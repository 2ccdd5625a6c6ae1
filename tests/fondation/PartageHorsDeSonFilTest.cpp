// An object that owns a thread, shared: whichever thread lets its last reference go, its thread is stopped
// and joined off itself.

#include "fondation/PartageHorsDeSonFil.hpp"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Runs its own io_context on its own thread, and says on which thread it went.
class AvecFil {
public:
    explicit AvecFil(std::promise<std::thread::id>& detruit) : detruit_(detruit) {}
    ~AvecFil() {
        travail_.reset();
        // On its own thread this throws (resource deadlock), and the process ends.
        fil_.join();
        detruit_.set_value(std::this_thread::get_id());
    }

    asio::io_context& contexte() { return contexte_; }
    std::thread::id idFil() const { return idFil_; }
    bool surSonFil() const { return std::this_thread::get_id() == idFil_; }

private:
    std::promise<std::thread::id>& detruit_;
    asio::io_context contexte_;
    asio::executor_work_guard<asio::io_context::executor_type> travail_{contexte_.get_executor()};
    std::thread fil_{[this] { contexte_.run(); }};
    const std::thread::id idFil_ = fil_.get_id();
};

TEST(PartageHorsDeSonFil, lacheAilleursLObjetPartAussitotSurCeFil) {
    std::promise<std::thread::id> detruit;
    auto objet = Auralin::partageHorsDeSonFil(new AvecFil(detruit), &AvecFil::surSonFil);
    objet.reset();
    auto fin = detruit.get_future();
    ASSERT_EQ(fin.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(fin.get(), std::this_thread::get_id());
}

// The last reference goes inside work of the object's own thread, which goes on after it: the object goes
// elsewhere, once that work has returned.
TEST(PartageHorsDeSonFil, lacheSurSonFilLObjetPartAilleursApresLeTravailEnCours) {
    std::promise<std::thread::id> detruit;
    auto fin = detruit.get_future();
    auto objet = Auralin::partageHorsDeSonFil(new AvecFil(detruit), &AvecFil::surSonFil);
    auto* brut = objet.get();
    const auto sonFil = brut->idFil();
    std::promise<bool> vivantApres;
    asio::post(brut->contexte(), [objet = std::move(objet), brut, &vivantApres]() mutable {
        objet.reset();
        // Still there (freed, AddressSanitizer would stop here): it waits for this work to return.
        vivantApres.set_value(brut->surSonFil());
    });
    EXPECT_TRUE(vivantApres.get_future().get());
    ASSERT_EQ(fin.wait_for(10s), std::future_status::ready);
    const auto ou = fin.get();
    EXPECT_NE(ou, sonFil);
    EXPECT_NE(ou, std::this_thread::get_id());
}

} // namespace
