#pragma once
// Which apps are producing sound now, for a player that says nothing of its own playback: the identifiers of
// the audio processes with a playing stream, read through the audio-process watch, and a call to
// `surChangement` when that set changes after the first reading. Everything of it is touched on the owner's
// executor; the sound server is watched from the platform's thread.

#include "app/CaptureApp/SurveillanceProcessus.hpp"

#include "plateforme/EtatSon.hpp"

#include <asio/any_io_executor.hpp>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace Auralin {

class SurveillanceSortieAudio final {
public:
    // Without `source`, the processes are those of the sound server.
    explicit SurveillanceSortieAudio(asio::any_io_executor executeur,
                                     std::shared_ptr<AuralinPlateforme::SourceEtatSon> source = nullptr,
                                     asio::any_io_executor bloquant = {});

    // Set by the owner before `demarre`; runs on the owner's executor.
    std::function<void()> surChangement;

    // Does nothing while watching. The first reading fills the set without calling `surChangement`.
    void demarre();
    // Stops watching, at any time, also twice; the last set stays.
    void arrete();

    // Whether the app whose identifier is `bundle` (or one of its auxiliary processes, "bundle.…") produces
    // sound now.
    bool sortDuSon(std::string_view bundle) const;
    const std::set<std::string>& processusQuiSortent() const { return processusQuiSortent_; }

private:
    void releve(const std::vector<ProcessusAudio>& liste);

    asio::any_io_executor executeur_;
    std::shared_ptr<AuralinPlateforme::SourceEtatSon> source_;
    asio::any_io_executor bloquant_;
    std::unique_ptr<SurveillanceProcessus> surveillance_;
    bool premiereLecture_ = true;
    std::set<std::string> processusQuiSortent_;
};

} // namespace Auralin
