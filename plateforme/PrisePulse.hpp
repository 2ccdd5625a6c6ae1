#pragma once
// The capture of some programs' sound over the PulseAudio client API (PulseAudio 16, PipeWire's pulse server):
// a null sink of our own per capture (tagged with our private property, float32 stereo at the server's rate so
// that nothing is resampled twice), the programs' streams moved onto it, its monitor recorded. The sink lasts
// as long as the capture, across the programs' connections: a server that remembers where an app's streams
// were moved then opens its next stream on it.
//
// The sink's name is the first free one of `auralin-capture`, `auralin-capture-2`…: the server's stored state
// names sinks (WirePlumber keeps each one's volume, PulseAudio's memory the sink each kind of stream goes to),
// and a new name per capture made it grow at every capture. The sink is known by its tag ("<pid>-<uuid>", new
// for each capture), which the crash clean-up reads. A sink we remove (ours at the end, a crashed run's at
// the start) is waited for until the server stops listing it, so that the next capture finds its name free;
// a name still held by another sink (another run's, or one that outlasted that wait) is never shared, since
// the recording finds the sink by name.
//
// While captured, every new stream of a captured program, or of one by the same name (an app that quits and
// comes back is a new program), is moved from the loop thread itself, at its `new` event: the app starts playing a few
// milliseconds after it opens a stream, and a round through another thread let the start of a track be heard on
// the computer. Where such a stream came from is saved right after its move (the map already names the program,
// so a crash in between still sends it back to the default output). A captured stream that someone else moves
// away is the user's choice: it is released and never pulled back. Before the first streams are moved, where
// each one came from is saved (`CarteRestauration`); the launch and each creation first put back the streams of
// the sinks that a crashed run left behind.
//
// Only the captured programs go to the rooms: a stream of any other program that is on the sink at any event
// (made there by the server's memory of moves, which keys streams by kind and so sends every music player
// where the captured one went, moved there by hand, or pulled there as the sink appeared) goes back to the
// default output from the loop thread, and the owner hears of it. PipeWire does not announce the link that
// puts a stream on a sink: a stream seen without a sink, or sent back, is watched for a while
// (`LecturesFlux`, which also bounds how often each stream is read). That move rewrites the memory of its
// kind: when the captured app is of the same kind, the memory is pointed at the sink again (`MemoireFlux`).
// At the end, the memory's entries that still name the sink are cleared.
//
// The loop thread's work is libpulse's own asynchronous requests and their answers; the blocking requests run
// on `travailleurPulse()`. The recording has a connection and a loop thread of its own (`EnregistrementPulse`):
// whatever other clients make the server say about their streams, and whatever that costs the capture's loop
// thread, the recording's fragments are taken as they come. Past the interface's `ouvreLecture`, which opens
// the recording, a "reading" here is always one of a stream's description (`LecturesFlux`). The object is
// shared so that a late piece of work on the worker finds it gone rather than freed.

#include "plateforme/CarteRestauration.hpp"
#include "plateforme/ConnexionPulse.hpp"
#include "plateforme/EnregistrementPulse.hpp"
#include "plateforme/LecturesFlux.hpp"
#include "plateforme/MemoireFlux.hpp"
#include "plateforme/PriseSon.hpp"
#include "plateforme/RequetesPulse.hpp"

#include <pulse/subscribe.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace AuralinPlateforme {

class PrisePulse final : public PriseSon, public std::enable_shared_from_this<PrisePulse> {
public:
    // The recording comes in fragments of about `fragment`.
    static std::shared_ptr<PrisePulse> nouvelle(Auralin::Duree fragment);
    ~PrisePulse() override;

    void quandRenvoi(SurRenvoi surRenvoi) override { surRenvoi_ = std::move(surRenvoi); }
    std::int32_t cree(const std::vector<std::uint32_t>& programmes) override;
    std::int32_t litFormat(FormatPrise& format) override;
    std::int32_t ouvreLecture(FormatPrise& format) override;
    std::int32_t demarre(LecteurPrise& lecteur) override;
    std::int32_t saisis() override;
    std::int32_t cible(const std::vector<std::uint32_t>& programmes, std::vector<std::uint32_t>& tenus) override;
    void detruis() noexcept override;

    // The value of our tag on this capture's sink ("<pid>-<uuid>").
    const std::string& etiquette() const { return etiquette_; }

    struct RestesNettoyes {
        std::size_t puits = 0;
        std::size_t flux = 0;
    };
    // Puts back the streams of every tagged sink whose process is gone, by the map (else to the default output),
    // removes those sinks and their files. Lock held.
    static RestesNettoyes nettoieRestes(ConnexionPulse& connexion);
    // The same over a connection of its own, from a thread of ours; none when the server cannot be reached (its
    // error number in `erreur`).
    static std::optional<RestesNettoyes> nettoieRestes(int& erreur);
    // The same for this process's own sinks, over a connection of its own: for a run that must end while its
    // captures are up (its main thread no longer answers), from a thread that takes none of their locks.
    static std::optional<RestesNettoyes> nettoieLesNotres(int& erreur);

private:
    explicit PrisePulse(Auralin::Duree fragment);
    friend struct RelaisPrisePulse;

    // On the loop thread (or with its lock held).
    void surEvenement(pa_context* contexte, pa_subscription_event_type_t type, std::uint32_t index);
    // Which reading of a stream answers: the one of its `new` event, or any other.
    enum class Lecture { nouveau, autre };
    // Asks the server for these descriptions (each stream by itself, of a `new` event or not, and the list of
    // them all).
    void lis(pa_context* contexte, const LecturesFlux::Lectures& lectures, Lecture lecture);
    void surFinListe();
    // Arms the timer for the next reading that falls due.
    void planifie(pa_context* contexte);
    void surRelecture();
    void surFlux(pa_context* contexte, const pa_sink_input_info& info, Lecture lecture);
    void surDeplacement(std::uint32_t flux, bool reussi);
    // Sends another program's stream on the sink back to the default output.
    void renvoie(pa_context* contexte, const pa_sink_input_info& info, const FluxPulse& flux);
    void surRenvoi(std::uint32_t flux, bool reussi);
    // On `travailleurPulse()`: names the sink a stream moved at its `new` event came from, and saves the map.
    void noteOrigine(std::uint32_t flux, std::uint32_t puits);
    // Lock held: loads a sink under the first free name and keeps it when no other sink has that name, its
    // graph's cycle fixed on PipeWire. 0 (with or without a sink), or why it failed.
    std::int32_t chargePuits(std::uint32_t frequence, bool pipeWire);
    // Lock held: whether the stream belongs to the captured programs or executables.
    bool concerne(const FluxPulse& flux) const;
    // `operations_` held, the loop's lock not: notes where each stream of the captured programs is, saves the
    // map, then moves them. Gives 0, or errno when the map cannot be saved (nothing is moved then), or libpulse's
    // error number when the streams cannot be listed.
    std::int32_t prends();
    void rends(std::uint32_t flux, const FluxRestaure& origine, const std::string& parDefaut);
    std::int32_t ecrisCarte();

    std::string etiquette_;
    Auralin::Duree fragment_;
    std::string nomPuits_;
    SurRenvoi surRenvoi_;
    std::unique_ptr<ConnexionPulse> connexion_;
    // Our own client on the server: its streams are the ones `memoire_` makes.
    std::uint32_t client_;
    std::uint32_t module_;
    std::uint32_t puits_;
    // Whether the sink is suspended and resumed once its recording runs. PulseAudio's fresh null sink renders
    // every 2 s until then: the recording's first frames came 2 s after its start. PipeWire's runs on its
    // graph's cycles from the start, and there (0.3.65) a recording of a sink suspended and resumed while a
    // stream played on it got exact zeros for good: an app started again while a room played, whose new
    // stream the server made straight on the new sink, was never heard.
    bool reveilleLePuits_ = false;
    // From `ouvreLecture` to `detruis`. Only the caller's operations use it, and they come one at a time
    // (`PriseSon`): no follower does, so it needs no lock.
    std::unique_ptr<EnregistrementPulse> enregistrement_;

    // Under the loop's lock.
    std::set<std::uint32_t> programmes_;
    // Who the captured programs' clients are (`ClientPulse::identite`): a stream of another program that is
    // one of them is taken too.
    std::set<std::string> identites_;
    std::map<std::uint32_t, FluxRestaure> saisis_;
    std::set<std::uint32_t> liberes_;
    // The moves asked from the loop thread and not answered yet, with the sink each stream was on: an answer
    // about a stream that the server gave before its move is not taken for someone else's move.
    struct Deplacement {
        PrisePulse* prise;
        std::uint32_t flux;
        std::uint32_t origine;
        std::string identite;
    };
    std::map<std::uint32_t, Deplacement> deplacements_;
    // New streams of the captured programs that the server has not put on a sink yet.
    std::set<std::uint32_t> sansPuits_;
    // When each stream is read (mpv, a native PipeWire client, starts playing before its stream is linked: in 6
    // or 7 starts of 10 the link came after the stream's last event), and the timer of the next reading due.
    LecturesFlux lectures_;
    pa_time_event* relecture_ = nullptr;
    std::optional<Auralin::Instant> relectureA_;
    // Other programs' streams sent back at least once: each is told once.
    std::set<std::uint32_t> renvoyes_;
    // The streams that we are moving off the sink, other programs' (from the loop thread) or programs no
    // longer captured (by `cible`): no event about them is acted on until the move is answered and, for the
    // loop thread's, the stream shows on another sink.
    struct Renvoi {
        PrisePulse* prise;
        std::uint32_t flux;
        std::string qui;
        std::string cleMemoire;
        MemoireFlux::Identite identite;
        // When the move was answered (PipeWire makes it later, and may link the stream back to our sink just
        // after: 5 ms after it showed on the speakers, in about one start of mpv in 80).
        std::optional<Auralin::Instant> repondu;
        // Gone before the answer.
        bool ferme;
    };
    std::map<std::uint32_t, Renvoi> renvois_;
    // The memory entries of the captured programs' streams.
    std::set<std::string> clesSuivies_;
    MemoireFlux memoire_;
    bool suivi_ = false;

    // One operation at a time, the followers' included, so that the map's last write is the newest and the
    // connection is not taken away under a follower; taken before the loop's lock.
    std::mutex operations_;
};

} // namespace AuralinPlateforme
