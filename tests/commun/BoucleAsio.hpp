#pragma once
// An io_context running on its own thread for the tests, as the library's threads run it.

#include <asio/any_io_executor.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <chrono>
#include <future>
#include <thread>

namespace AuralinTests {

class BoucleAsio {
public:
    BoucleAsio() : fil_([this] {
        io_.run();
        fini_.set_value();
    }) {}

    // Lets the work under way end by itself (tasks cancelled, sockets closed), so that nothing is left
    // half-done; stops it after a few seconds if something still waits.
    ~BoucleAsio() {
        garde_.reset();
        if (fin_.wait_for(std::chrono::seconds(5)) != std::future_status::ready) io_.stop();
        fil_.join();
    }
    BoucleAsio(const BoucleAsio&) = delete;
    BoucleAsio& operator=(const BoucleAsio&) = delete;

    asio::any_io_executor executeur() { return io_.get_executor(); }

    // Returns once the loop's one thread has finished the handler it was running: whatever that handler
    // logged is written.
    void synchronise() {
        std::promise<void> passe;
        asio::post(io_, [&passe] { passe.set_value(); });
        passe.get_future().wait();
    }

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> garde_{io_.get_executor()};
    std::promise<void> fini_;
    std::future<void> fin_ = fini_.get_future();
    std::thread fil_;
};

} // namespace AuralinTests
