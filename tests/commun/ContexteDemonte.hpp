#pragma once
// An io_context that a test tears down while it still exists, as its destruction begins (a program quitting,
// a test ending): its timers, its queued work and the waits that other threads owe an answer are destroyed,
// and from then on nothing handed to it runs. An answer that another thread hands back to a task then finds
// nobody; work posted to one of its strands by other means is destroyed at once, on the thread that posts it.

#include <asio/io_context.hpp>

namespace AuralinTests {

class ContexteDemonte : public asio::io_context {
public:
    void demonte() { shutdown(); }
};

} // namespace AuralinTests
