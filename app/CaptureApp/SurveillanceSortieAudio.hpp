#pragma once
// Which apps are producing sound now, for a player that says nothing of its own playback: the identifiers of
// the audio processes with a playing stream, read from the sound server's state as the audio-process watch
// reads them, and a call to `surChangement` when that set changes. Beside it, where
// the user's sound goes (`sortieUtilisateur`), with a call to `surChangementSortie` each time that changes.
// Everything of it is touched on the owner's executor; the sound server is watched from the platform's
// thread.

#include "app/CaptureApp/SortieUtilisateur.hpp"
#include "app/CaptureApp/SurveillanceEtatSon.hpp"
#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/SurveillanceSortie.hpp"

#include "plateforme/EtatSon.hpp"

#include <asio/any_io_executor.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Auralin {

class SurveillanceSortieAudio final {
public:
    // The output watch of a now-playing tracker made to watch sound output itself, over the sound server's:
    // what `ServicesEnEcoute::reels` is given.
    static std::unique_ptr<SurveillanceSortie> pourLeSuivi(asio::any_io_executor executeur);

    // Without `source`, the state is the sound server's.
    explicit SurveillanceSortieAudio(asio::any_io_executor executeur,
                                     std::shared_ptr<AuralinPlateforme::SourceEtatSon> source = nullptr,
                                     asio::any_io_executor bloquant = {});

    // Set by the owner before `demarre`; run on the owner's executor.
    std::function<void()> surChangement;
    std::function<void()> surChangementSortie;

    // Does nothing while watching. Never calls `surChangement` itself: the server's first reading comes later,
    // and calls it when it finds a set other than the one known until then (empty at the first start), since
    // the owner has already reckoned with that one.
    void demarre();
    // Stops watching, at any time, also twice; the last set and output stay.
    void arrete();

    // Whether the app (or one of its auxiliary processes) produces sound now. An app whose sound we capture
    // still does.
    bool sortDuSon(AppEnEcoute app) const;
    const std::set<std::string>& processusQuiSortent() const { return processusQuiSortent_; }

    // The server's default sink, unless it is one of our capture sinks; none before the first reading and
    // while the server cannot be read.
    const std::optional<SortieUtilisateur>& sortieUtilisateur() const { return sortieUtilisateur_; }

private:
    struct Releve {
        std::set<std::string> sortent;
        std::optional<SortieUtilisateur> sortie;
        friend bool operator==(const Releve&, const Releve&) = default;
    };
    static Releve tire(const std::optional<AuralinPlateforme::EtatSon>& etat);
    void recois(Releve releve);

    asio::any_io_executor executeur_;
    std::shared_ptr<AuralinPlateforme::SourceEtatSon> source_;
    asio::any_io_executor bloquant_;
    std::unique_ptr<SurveillanceEtatSon<Releve>> surveillance_;
    std::set<std::string> processusQuiSortent_;
    std::optional<SortieUtilisateur> sortieUtilisateur_;
};

} // namespace Auralin
