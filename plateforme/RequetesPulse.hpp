#pragma once
// The sound server's objects as plain values, and the requests on them, each made and awaited on the calling
// thread: a thread of our own (`TravailleurPulse`), holding the connection's lock, never the loop thread.

#include "plateforme/ConnexionPulse.hpp"

#include <pulse/channelmap.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/volume.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AuralinPlateforme {

struct ClientPulse {
    std::uint32_t index = 0;
    // application.process.id, 0 when absent or not a number.
    std::int32_t pid = 0;
    std::string binaire;   // application.process.binary
    std::string idApp;     // application.id
    std::string idFlatpak; // the Flatpak app id (pipewire.access.portal.app_id)
    // Who it is: as a stream's `identite`.
    std::string identite;
    // The program it belongs to (`programmeDe`).
    std::uint32_t programme = 0;
};

struct FluxPulse {
    std::uint32_t index = 0;
    std::uint32_t client = 0;
    // PA_INVALID_INDEX while PipeWire moves it.
    std::uint32_t puits = 0;
    bool enPause = false; // corked
    // Who plays it: its program's name (`nomDuProgramme`), else the application.id it declares, else, for a
    // program of an interpreter, its desktop entry's id, which GTK players declare as their icon's name
    // (application.icon_name); empty when none says. An interpreter's own name is never one: every Python
    // program would be the same.
    std::string identite;
    // The program that plays it, by what the stream itself declares (`programmeDe`).
    std::uint32_t programme = 0;
};

struct PuitsPulse {
    std::uint32_t index = 0;
    std::string nom;
    std::uint32_t module = 0;
    bool reseau = false;    // PA_SINK_NETWORK
    bool bluetooth = false; // device.bus == "bluetooth"
    // The value of our private tag property, empty on every sink but ours.
    std::string etiquette;
    // Its sample format.
    bool flottant = false;
    std::uint32_t bits = 0;
    std::uint32_t canaux = 0;
    std::uint32_t frequence = 0;
};

// An entry of the server's memory of where streams go (the stream-restore extension): its key, the sink its
// streams are made on (empty: the default one), and their volume and mute.
struct EntreeMemoire {
    std::string cle;
    std::string puits;
    pa_channel_map carte{};
    pa_cvolume volume{};
    bool muet = false;
};

// The sound server's clients, streams and sinks at one moment.
struct EtatSon {
    std::vector<ClientPulse> clients;
    std::vector<FluxPulse> flux;
    std::vector<PuitsPulse> puits;
    std::string puitsParDefaut;
};

// The property that marks the sinks of our captures, and its value's prefix.
inline constexpr const char* proprieteEtiquette = "auralin.capture";

namespace RequetesPulse {

// A client as the server describes it in an answer.
ClientPulse clientDe(const pa_client_info& info);
// A stream as the server describes it in an answer. Only its client is vouched for by PipeWire: a stream's
// properties are all its own to set, `pipewire.sec.pid` included.
FluxPulse fluxDe(const pa_sink_input_info& info);
// Its entry in the server's memory of where streams go (module-stream-restore.id, which pipewire-pulse gives
// as well): the streams that share one are made on the same sink.
std::string cleMemoireDe(const pa_sink_input_info& info);

// Each needs the lock held and a ready context; a failure gives none (or false, or an empty list) and leaves
// the cause in the connection's `erreur()`.
std::optional<std::vector<ClientPulse>> clients(ConnexionPulse& connexion);
std::optional<std::vector<FluxPulse>> flux(ConnexionPulse& connexion);
// Each stream's index and memory entry.
std::optional<std::vector<std::pair<std::uint32_t, std::string>>> clesMemoire(ConnexionPulse& connexion);
std::optional<FluxPulse> flux(ConnexionPulse& connexion, std::uint32_t index);
std::optional<std::vector<PuitsPulse>> puits(ConnexionPulse& connexion);
// The whole state in one round: the four requests leave together and their answers are awaited together.
std::optional<EtatSon> etat(ConnexionPulse& connexion);
std::optional<PuitsPulse> puits(ConnexionPulse& connexion, const std::string& nom);
// The name of the default sink.
std::optional<std::string> puitsParDefaut(ConnexionPulse& connexion);
// The server's default sample rate.
std::optional<std::uint32_t> frequenceServeur(ConnexionPulse& connexion);
// The server's name ("pulseaudio", "PulseAudio (on PipeWire 0.3.65)").
std::optional<std::string> nomServeur(ConnexionPulse& connexion);
bool deplace(ConnexionPulse& connexion, std::uint32_t flux, std::uint32_t puits);
bool deplace(ConnexionPulse& connexion, std::uint32_t flux, const std::string& puits);
// The module's index.
std::optional<std::uint32_t> charge(ConnexionPulse& connexion, const std::string& module,
                                    const std::string& arguments);
bool decharge(ConnexionPulse& connexion, std::uint32_t module);
bool suspend(ConnexionPulse& connexion, std::uint32_t puits, bool suspendu);
// Events of these kinds go to the context's subscription callback from now on.
bool abonne(ConnexionPulse& connexion, pa_subscription_mask_t masque);
// The stream memory's entries; none when the server has no such memory.
std::optional<std::vector<EntreeMemoire>> memoire(ConnexionPulse& connexion);
// Replaces these entries, without moving the streams that have them.
bool ecrisMemoire(ConnexionPulse& connexion, const std::vector<EntreeMemoire>& entrees);

} // namespace RequetesPulse

} // namespace AuralinPlateforme
