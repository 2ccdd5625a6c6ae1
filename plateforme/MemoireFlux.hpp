#pragma once
// The sound server's memory of where streams go (module-stream-restore on PulseAudio, WirePlumber's
// restore-stream on PipeWire), as a capture has to steer it. Both keep one entry per kind of stream (its
// `module-stream-restore.id`: its media.role when it has one, else its application), both write it at every
// move a client asks (PulseAudio clears its sink when the stream goes to the default one, WirePlumber drops
// it), and both make each new stream of that kind on the sink it names. So the capture's move of its app
// makes every other app of the same kind (every music player: media.role=music) start on the capture's sink,
// and our move of such an app back to the computer would point the captured app's next stream at the computer
// too: a player that opens a stream per track (Rhythmbox) would start its next track there.
//
// `pointe` sets an entry back to the capture's sink in the only way both servers take, a move of a stream of
// that kind: a stream of ours carrying the kind's identity, made corked (never uncorked, never written), is
// moved onto the sink and closed once the server says it is there (PipeWire's session manager records the
// move only while the stream exists). pipewire-pulse's stream-restore extension writes to a store that
// WirePlumber reads for volumes, never for sinks, so the extension cannot do it there. While one such stream
// of a kind has not asked its move yet, it serves every later call for that kind (its move comes after the
// moves that called for it): 200 music streams sent back at once made 200 of them. Streams are of one kind
// when the properties that pick their entry are the same (`identiteDe`), whatever else they declare: 200 music
// streams named each its own way, compared on all their properties, made 200 streams of ours, whose making,
// moves and closing went on for seconds at the loop's pace, and on PulseAudio all but 56 of them were refused,
// the computer's sink being full at 256 streams.
//
// `oublie`, at a capture's end, clears the entries that still name its sink (the kinds that had no stream
// then): PulseAudio would otherwise give their next streams that sink as the one they prefer, and move them
// onto the next capture's sink, which has the same name, the moment it is made. WirePlumber keeps such an
// entry too, and pipewire-pulse's extension neither lists nor clears it: it moves no stream when a sink of
// that name comes back, but makes every new stream of that kind on it while one exists, the next capture's
// sink included (one made while none exists goes to the default sink), and the capture sends back those that
// are not its app's.

#include "plateforme/ConnexionPulse.hpp"

#include <pulse/proplist.h>
#include <pulse/stream.h>

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace AuralinPlateforme {

class MemoireFlux {
public:
    // The properties that decide which entry a stream has, as one stream of that kind carries them.
    using Identite = std::vector<std::pair<std::string, std::string>>;
    static Identite identiteDe(const pa_proplist* proprietes);

    MemoireFlux() = default;
    MemoireFlux(const MemoireFlux&) = delete;
    MemoireFlux& operator=(const MemoireFlux&) = delete;

    // The connection's lock held (the loop thread's callbacks hold it): the entry of the streams like
    // `identite` names sink `puits` again once the server has seen our stream there.
    void pointe(pa_context* contexte, const Identite& identite, std::uint32_t puits);
    // Lock held, before the connection goes: our streams still on their way are closed.
    void arrete() noexcept;

    // Lock held, off the loop thread: the entries that name sink `puits` name none (the default output) from
    // now on. Nothing to do where the server has no stream-restore extension.
    static void oublie(ConnexionPulse& connexion, const std::string& puits);

private:
    struct Temoin {
        MemoireFlux* memoire;
        pa_stream* flux;
        std::uint32_t puits;
        Identite identite;
        bool deplacementDemande;
    };
    friend struct RelaisMemoireFlux;
    void retire(Temoin& temoin) noexcept;

    std::list<Temoin> temoins_;
};

} // namespace AuralinPlateforme
