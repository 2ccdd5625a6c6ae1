#pragma once
// The audio processes as the watch hands them over: one per program (`AuralinPlateforme::programmeDe`), in the
// order the programs were first seen. A program named after a process stays listed, silent, while it has no
// connection to the sound server (between two tracks of a player that reconnects at each one), until that
// process ends; a program named after a client goes with the client. While the server cannot be read the list
// is empty, and the programs are still remembered for when it can be read again.
//
// `tire` and `termine` may be called from any thread, one call at a time or not.

#include "app/CaptureApp/ProcessusAudio.hpp"

#include "plateforme/EtatSon.hpp"
#include "plateforme/FinsProcessus.hpp"

#include <asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace Auralin {

class ListeProcessus final : public std::enable_shared_from_this<ListeProcessus> {
public:
    // The ends of the remembered processes are awaited on `executeur`; each one runs `surFin` there, once the
    // process is out of the list.
    static std::shared_ptr<ListeProcessus> nouvelle(asio::any_io_executor executeur);

    void quandUnProcessusFinit(std::function<void()> surFin);
    std::vector<ProcessusAudio> tire(const std::optional<AuralinPlateforme::EtatSon>& etat);

private:
    ListeProcessus() = default;
    void termine(std::int32_t pid);

    std::unique_ptr<AuralinPlateforme::FinsProcessus> fins_;
    std::mutex garde_;
    std::function<void()> surFin_;
    // The programs in the order they were first seen, as long as they are listed.
    std::vector<std::uint32_t> ordre_;
    // The programs named after a process whose end is awaited, as last seen.
    std::map<std::uint32_t, ProcessusAudio> retenus_;
    // Processes whose end was told while the server still showed clients of theirs: those clients are about to
    // go, and do not bring the process back.
    std::set<std::uint32_t> finis_;
};

} // namespace Auralin
