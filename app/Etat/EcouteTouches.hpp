#pragma once
// The volume-key listener: it decides on every key event on the key source's own thread, at once and from
// atomics alone, and hands each taken press to the main executor. Whether the keys are taken is decided on
// the main executor and published here (`retiens`), with a heartbeat (`bat`) that lets the key thread see
// that the main executor is alive: with a heartbeat older than one second the keys go back to the system.
//
// Made only by `demarre`; lives until `arrete` (or its destruction) and is never restarted.

#include "app/Etat/AppuiTouche.hpp"
#include "app/Etat/RefusTouches.hpp"
#include "app/Etat/SourceTouches.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <asio/any_io_executor.hpp>

#include <functional>
#include <memory>
#include <variant>

namespace Auralin {

class EcouteTouches {
public:
    // Each runs on the main executor, after a post from the key thread, which never waits for it.
    struct Rappels {
        std::function<void(const AppuiTouche&)> surAppui;
        // The system took the keys away and the listener took them back, or (`abandon`) gave up after more
        // than five times within ten seconds.
        std::function<void(bool abandon)> surReactivation;
        // The source gave the keys up for good (another program grabbed them, the display went away).
        std::function<void(const RefusTouches&)> surAbandon;
    };

    // The listener over a new source, or the source's refusal.
    static std::variant<std::unique_ptr<EcouteTouches>, RefusTouches>
    demarre(asio::any_io_executor principal, const FabriqueSourceTouches& fabrique, Rappels rappels);

    ~EcouteTouches();
    EcouteTouches(const EcouteTouches&) = delete;
    EcouteTouches& operator=(const EcouteTouches&) = delete;

    // Stops for good: the keys go back to the system and nothing more is posted. A second call does nothing.
    void arrete();

    // From the main executor: whether the application takes the keys now, and its heartbeat.
    void retiens(bool retient) noexcept;
    void bat(Instant instant) noexcept;

private:
    struct Partage;
    EcouteTouches(std::shared_ptr<Partage> partage, std::unique_ptr<SourceTouches> source);

    std::shared_ptr<Partage> partage_;
    std::unique_ptr<SourceTouches> source_;
};

} // namespace Auralin
