#pragma once
// How the application drives the sender: the speakers seen and their states, switching speakers on and off,
// their volume, and the audio itself. The library implements it once; the application has a do-nothing one
// for its previews.
//
// Every operation but `ecrit` may be called from any coroutine, concurrently: an implementation serialises
// them itself. Only `allume`, `regleVolume` and `demarre` may fail, with one ErreurAirPlay. `ecrit` is the
// one real-time entry, called from the audio thread while the others run.

#include "airplay/Contrat/Enceinte.hpp"
#include "airplay/Contrat/EtatEnceinte.hpp"
#include "airplay/Contrat/FormatEntree.hpp"
#include "airplay/Contrat/IdentifiantEnceinte.hpp"
#include "fondation/Flux.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace AuralinAirPlay {

// The published state of every speaker that is not off.
using EtatsEnceintes = std::unordered_map<IdentifiantEnceinte, EtatEnceinte>;

class EnvoiAudio {
public:
    // Only objects adopt it: an implementation is shared by reference, never copied.
    EnvoiAudio(const EnvoiAudio&) = delete;
    EnvoiAudio& operator=(const EnvoiAudio&) = delete;
    virtual ~EnvoiAudio() = default;

    // A new, independent stream per call; each value is the whole list of the speakers seen now. A slow
    // reader gets only the newest list.
    virtual Auralin::Flux<std::vector<Enceinte>>::Abonnement enceintesVues() = 0;

    // A new, independent stream per call: the names of the receivers seen that announce AirPlay 1 only and
    // are therefore not among the speakers, in byte order; the current list first. A slow reader gets only
    // the newest list.
    virtual Auralin::Flux<std::vector<std::string>>::Abonnement recepteursAirPlay1Seul() = 0;

    // A new, independent stream per call: the current states first, then the whole table after each change.
    // A speaker being switched on reads connexion, then allumee or erreur; a speaker switched off leaves the
    // table. A slow reader gets only the newest table.
    virtual Auralin::Flux<EtatsEnceintes>::Abonnement etatsEnceintes() = 0;

    // Switches the speaker on, with the other members of a group remembered for it; returns once it is on.
    // Fails with what prevented it (also published as its erreur state), annulee when cancelled.
    virtual asio::awaitable<void> allume(IdentifiantEnceinte enceinte) = 0;

    // Switches the speaker off and forgets it as one of the speakers that were on. Never fails.
    virtual asio::awaitable<void> eteins(IdentifiantEnceinte enceinte) = 0;

    // Sets the level of a speaker that is on, clamped to 0…1 and published in its allumee state. A level that
    // is not finite fails with etatInvalide "volume non fini : " + the value.
    virtual asio::awaitable<void> regleVolume(double niveau, IdentifiantEnceinte pour) = 0;

    // Starts sending audio in this format to the speakers on now and later. Anything but 1 or 2 channels at a
    // finite rate from 8000 to 192000 Hz fails with audio, and nothing starts.
    virtual asio::awaitable<void> demarre(FormatEntree format) = 0;

    // Hands `images` frames of interleaved floats and gives how many of them, from the first, were taken;
    // the caller counts the rest as lost. Never blocks, allocates, locks or suspends. Gives 0 for zero frames
    // or fewer (without reading `echantillons`) and outside demarre…arrete; all of them, dropped, while
    // paused.
    virtual std::int64_t ecrit(const float* echantillons, std::int64_t images) noexcept = 0;

    // Input of which nothing came for this long has stopped coming: once what came before has played, the
    // speakers get silence in its place until it comes again. Input that still comes, late, is waited for.
    // PipeWire's pulse server, on two cores shared with busy loops, held every reader's recording back for a
    // quarter to a third of a second now and then, and handed it all over after: that input is waited for.
    static constexpr Auralin::Duree arretEntree = std::chrono::milliseconds(500);
    // A capture hands its input in runs of this long, a sound server's recording fragments: shorter ones would
    // cost the server more wake-ups, longer ones would near the backlog the sender cuts (a quarter of a
    // second). The timeline stands behind the runs by what they need. A first run shorter than this is a server
    // that hands its runs unevenly: the timeline then allows for that from its first block on, since standing
    // further behind once the music plays would be a gap in it.
    static constexpr Auralin::Duree runEntree = std::chrono::milliseconds(100);

    // Pauses every speaker that is on; input is dropped until reprend. Speakers stay on. Never fails.
    virtual asio::awaitable<void> pause() = 0;
    virtual asio::awaitable<void> reprend() = 0;

    // Switches every speaker off and stops sending, keeping the record of the speakers that were on so that
    // the next run can switch them on again. Never fails.
    virtual asio::awaitable<void> arrete() = 0;

    // The speakers that were on, kept between runs, in their recorded order.
    virtual asio::awaitable<std::vector<IdentifiantEnceinte>> dernieresEnceintesAllumees() = 0;

protected:
    EnvoiAudio() = default;
};

} // namespace AuralinAirPlay
