#pragma once
// Follows the sound server's audio processes (`ListeProcessus`: a player's program stays listed between its
// connections, until its process ends) and hands the whole ordered list to its owner each time it changes, on
// the owner's executor: the first list after each start always, then only lists that differ from the last one
// handed over; an empty list while the server cannot be read. Nothing is handed over once `arrete` has begun.
//
// The server and the ends of processes are watched from a thread of the platform's (`travailleurPulse()` by
// default): neither `demarre` nor `arrete` calls the sound server from the owner's executor. The watch's log
// lines (a program let go, pidfds missing) reach `journal` on the owner's executor too.

#include "app/CaptureApp/ProcessusAudio.hpp"
#include "app/CaptureApp/SurveillanceEtatSon.hpp"

#include "plateforme/EtatSon.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Auralin {

class ListeProcessus;

class SurveillanceProcessus final {
public:
    using SurChangement = std::function<void(std::vector<ProcessusAudio>)>;
    using Journal = std::function<void(const std::string&)>;

    // `surChangement` and `journal` run on `executeur`. Without `source`, the processes are those of the
    // sound server.
    SurveillanceProcessus(asio::any_io_executor executeur, SurChangement surChangement,
                          std::shared_ptr<AuralinPlateforme::SourceEtatSon> source = nullptr,
                          asio::any_io_executor bloquant = {}, Journal journal = {});

    // Returns at once; does nothing while started.
    void demarre() { surveillance_.demarre(); }
    // From the owner's executor: from its first step on, nothing more is handed over; returns once the
    // server is no longer watched. A later `demarre` starts afresh. Dropping the watch stops it without
    // waiting.
    asio::awaitable<void> arrete() { return surveillance_.arrete(); }

private:
    SurveillanceProcessus(asio::any_io_executor executeur, SurChangement surChangement,
                          std::shared_ptr<AuralinPlateforme::SourceEtatSon> source,
                          std::shared_ptr<ListeProcessus> liste, asio::any_io_executor bloquant);

    SurveillanceEtatSon<std::vector<ProcessusAudio>> surveillance_;
};

} // namespace Auralin
