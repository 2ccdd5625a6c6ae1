#pragma once
// The audio processes as the watch hands them over: one per program (`AuralinPlateforme::programmeDe`), in
// the order the programs were first seen. A program goes with its last connection to the sound server, unless
// its process says it is one of the followed apps (`estUneAppSuivie`): then it stays listed, silent, between
// two connections (between two tracks of a player that reconnects at each one), until that process ends. What
// a client declares can name a process, but cannot make it kept: a short client naming another, long-running
// process goes with its connection. At most `retenusAuPlus` programs are kept; beyond, the one seen connected
// longest ago is let go, with a log line. While the server cannot be read the list is empty, and the kept
// programs are still remembered for when it can be read again.
//
// A kept process is held by its pidfd, opened before the process is read and checked, and its end is awaited.
// Where pidfds cannot be had (an older kernel, a sandbox, no descriptor left), its end is seen at the next
// reading of the server: its pid no longer runs, or runs a process that started at another time.
//
// `tire` and `termine` may be called from any thread, one call at a time or not.

#include "app/CaptureApp/ProcessusAudio.hpp"

#include "fondation/LimiteurJournal.hpp"
#include "plateforme/EtatSon.hpp"
#include "plateforme/FinsProcessus.hpp"

#include <asio/any_io_executor.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Auralin {

class ListeProcessus final : public std::enable_shared_from_this<ListeProcessus> {
public:
    // Takes a log line, from any thread.
    using Journal = std::function<void(const std::string&)>;

    // Enough for every player of a desktop; a bound on what other programs can make us hold.
    static constexpr std::size_t retenusAuPlus = 32;

    // The ends of the kept processes are awaited on `executeur`; each one runs `surFin` there, once the
    // process is out of the list.
    static std::shared_ptr<ListeProcessus> nouvelle(asio::any_io_executor executeur, Journal journal = {});

    void quandUnProcessusFinit(std::function<void()> surFin);
    std::vector<ProcessusAudio> tire(const std::optional<AuralinPlateforme::EtatSon>& etat);

private:
    struct Retenu {
        // As last seen, without sound.
        ProcessusAudio silencieux;
        // The start of the process held: a later process given its pid is another.
        std::uint64_t debut = 0;
        // Its pidfd tells its end; else its process is read at each reading of the server.
        bool parPidfd = false;
        // The reading of the server in which it was last seen connected.
        std::uint64_t vu = 0;
    };

    ListeProcessus(asio::any_io_executor executeur, Journal journal);
    void termine(std::int32_t pid);
    // Under `garde_`.
    void retiens(const ProcessusAudio& processus, const std::string& binaire);
    bool laisseLePlusAncien();
    static bool tourneEncore(const Retenu& retenu);
    void oublieFini(std::uint32_t programme);

    std::unique_ptr<AuralinPlateforme::FinsProcessus> fins_;
    Journal journal_;
    LimiteurJournal limiteurLaisses_;
    std::mutex garde_;
    std::function<void()> surFin_;
    // The programs in the order they were first seen, as long as they are listed.
    std::vector<std::uint32_t> ordre_;
    std::map<std::uint32_t, Retenu> retenus_;
    // Processes whose end was told while the server still showed clients of theirs: those clients are about
    // to go, and neither bring the process back nor come as programs of their own, as long as a client
    // declares the pid.
    std::set<std::uint32_t> finis_;
    std::uint64_t lectures_ = 0;
    bool sansPidfdDit_ = false;
};

} // namespace Auralin
