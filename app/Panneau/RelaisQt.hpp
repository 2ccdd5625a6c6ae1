#pragma once
// The way into Qt's event loop for the main executor: a context object living on the Qt thread, and the
// gate that closes when the executor goes. Qt stays out of this header: the state's code that holds the
// executor never compiles Qt.

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

namespace Auralin {

class RelaisQt {
public:
    // On the Qt thread: that thread runs what is posted.
    RelaisQt();
    ~RelaisQt();
    RelaisQt(const RelaisQt&) = delete;
    RelaisQt& operator=(const RelaisQt&) = delete;

    // Any thread: queues `travail` behind the events already posted, to run on the Qt thread. False once the
    // gate is closed: `travail` is then left to the caller.
    bool poste(std::function<void()>& travail);

    // On the Qt thread: no more work comes in, and what was posted and has not run is destroyed here, now.
    void ferme();

    bool surLeFilQt() const noexcept { return std::this_thread::get_id() == filQt_; }

private:
    std::mutex garde_;
    std::unique_ptr<QObject> cible_; // null once closed
    const std::thread::id filQt_;
};

} // namespace Auralin
