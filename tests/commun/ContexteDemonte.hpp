#pragma once
// An io_context that a test tears down while it still exists, as its destruction begins (a program quitting,
// a test ending): its timers and queued work are destroyed, and from then on work handed to one of its
// strands is destroyed at once, on the thread that hands it, instead of running. An answer that another
// thread hands back to a task then ends that task on that thread, with everything it holds.

#include <asio/io_context.hpp>

namespace AuralinTests {

class ContexteDemonte : public asio::io_context {
public:
    void demonte() { shutdown(); }
};

} // namespace AuralinTests
