#pragma once
// When a capture reads the sound server's streams, on its connection's loop thread. A stream whose changes
// concern the capture right now (one of the captured programs', one being sent back, one awaited on its first
// sink, a new one) is read by itself at each of its events, one reading at a time. Any other stream's change
// can only matter as a move onto the capture's sink, and those changes are read all at once, by one listing of
// every stream, at once when the last listing is a second old, else when it is: a client that changed the
// properties of 200 streams every 100 ms made 2,000 readings a second (45 ms of CPU a second on a loaded
// machine), where this makes one listing a second.
//
// PipeWire's pulse server tells a stream's sink only in an event about the stream itself, and the link that
// puts it on a sink is no such event: a native player's stream showed no sink at its last event and was linked
// 2–7 ms later, and a stream sent back was linked onto the capture's sink again with no event at all. So a
// stream is watched for 2 s, read 10, 20, 40… ms after: when it shows no sink at its first reading, when it
// shows no sink and another state than at its last one (a player starting before its link), and when the
// capture sends it back (then for the whole while, whatever it shows). A watched stream that shows a sink is
// no longer watched, but one sent back. A stream that keeps showing no sink and the same state (a program's
// streams that are never linked, whose properties change every second) is read at its events alone. Past the
// first, a watch's readings fall on a grid of half their delay, shared by every stream watched at the time,
// and when eight streams or more fall due at once (a program that opened hundreds), one listing reads them
// all: the one on its way if there is one, else one sent then. The one on its way was asked before they fell
// due, and a stream made since is not in its answer: that one is read again as it ends. A listing that ends
// without a stream it was sent for (it failed, or the stream is going) leaves it to its watch's next reading.
// PulseAudio tells every move of a stream in an event about it: on its server nothing is watched.
//
// Instants are given by the caller; nothing here reads a clock.

#include "fondation/HorlogeContinue.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace AuralinPlateforme {

class LecturesFlux {
public:
    // What a reading showed of a stream: its sink (PA_INVALID_INDEX for none) and whether it is corked.
    struct Etat {
        std::uint32_t puits = 0;
        bool enPause = false;
        friend bool operator==(const Etat&, const Etat&) = default;
    };
    // What to ask the server now: these streams, each by itself, and the listing of every stream.
    struct Lectures {
        std::vector<std::uint32_t> flux;
        bool liste = false;
    };

    // Whether the server tells every move of a stream in an event about it (PulseAudio does, PipeWire's pulse
    // server does not): no stream is watched then.
    void annonceLesDeplacements(bool oui) { guets_ = !oui; }

    // An event about `flux`, or a reading the capture wants of it; `pressant`: its changes concern the capture
    // now. What to read at once (it is then counted as being read); the rest is read once due.
    Lectures demande(std::uint32_t flux, Auralin::Instant maintenant, bool pressant);
    // A reading of it (by itself or in a listing) answered with `etat`.
    void lu(std::uint32_t flux, Auralin::Instant maintenant, Etat etat);
    // The listing ended (answered or failed).
    void listeLue();
    // Sent back: watched for the whole while from now on, whatever it shows.
    void guetteEntier(std::uint32_t flux, Auralin::Instant maintenant);
    // Gone from the server.
    void oublie(std::uint32_t flux);
    void vide();

    // The next instant a reading falls due, if any.
    std::optional<Auralin::Instant> prochaine() const;
    // What falls due at `maintenant`, then counted as being read.
    Lectures dues(Auralin::Instant maintenant);

    static constexpr auto espacementListes = std::chrono::seconds(1);

private:
    enum class Liste : std::uint8_t { sans, avant, apres };
    struct Suivi {
        std::optional<Etat> vu;
        // A reading of it by itself is awaited; events that concerned the capture came since it was sent.
        bool enCours = false;
        bool enAttente = false;
        // Its reading is the listing on its way, asked before it fell due or after.
        Liste liste = Liste::sans;
        // The watch: from when, the readings of it made so far, and whether for its whole while.
        std::optional<Auralin::Instant> guet;
        std::size_t pas = 0;
        bool entier = false;
        // When it falls due, as filed in `echeances_`.
        std::optional<Auralin::Instant> echeance;
    };
    static std::optional<Auralin::Instant> echeanceDe(const Suivi& suivi, Auralin::Instant maintenant);
    static void envoye(Suivi& suivi, Auralin::Instant maintenant);
    // Files the stream's due instant again after a change.
    void classe(std::uint32_t flux, Suivi& suivi, Auralin::Instant maintenant);
    std::optional<Auralin::Instant> echeanceListe() const;

    bool guets_ = true;
    std::map<std::uint32_t, Suivi> suivis_;
    std::set<std::pair<Auralin::Instant, std::uint32_t>> echeances_;
    // The listing: whether one is awaited, when the last one was sent, and whether changes wait for the next.
    bool listeEnCours_ = false;
    std::optional<Auralin::Instant> derniereListe_;
    bool listeVoulue_ = false;
    // The streams whose reading is the listing on its way.
    std::vector<std::uint32_t> attendentLaListe_;
};

} // namespace AuralinPlateforme
