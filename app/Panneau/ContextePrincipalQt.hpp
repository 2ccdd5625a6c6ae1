#pragma once
// What the program's main executor runs on: Qt's event loop for the work, and a helper io_context on one
// thread for the timers and sockets of main-thread coroutines.
//
//     QApplication application(argc, argv);
//     ContextePrincipalQt principal;                       // on the Qt thread
//     asio::any_io_executor executeur = principal.executeur();
//     Auralin::lance(executeur, ...);                      // runs as soon as Qt's loop turns
//     application.exec();
//
// Made and destroyed on the Qt thread. Its destruction stops the helper thread, then drops, on the Qt thread,
// every piece of work still queued and every wait still pending (the coroutines they hold are destroyed
// without resuming); work handed to the executor afterwards is destroyed where it comes from. Destroy it
// after the sender library's threads and the background work that come back to it have stopped: a strand
// over a gone context cannot take work any more.

#include "app/Panneau/ExecuteurPrincipalQt.hpp"
#include "app/Panneau/RelaisQt.hpp"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <memory>
#include <thread>

namespace Auralin {

class ContextePrincipalQt {
public:
    ContextePrincipalQt();
    ~ContextePrincipalQt();
    ContextePrincipalQt(const ContextePrincipalQt&) = delete;
    ContextePrincipalQt& operator=(const ContextePrincipalQt&) = delete;

    ExecuteurPrincipalQt executeur() noexcept { return ExecuteurPrincipalQt(relais_, auxiliaire_); }

private:
    asio::io_context auxiliaire_;
    std::shared_ptr<RelaisQt> relais_ = std::make_shared<RelaisQt>();
    asio::executor_work_guard<asio::io_context::executor_type> travail_{auxiliaire_.get_executor()};
    std::thread fil_;
};

} // namespace Auralin
