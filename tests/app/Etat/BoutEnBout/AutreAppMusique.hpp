#pragma once
// A second music app started while a capture runs, as a user starts one, playing a second of a signal, its
// stream saying media.role=music as every music player's does, so that the server's memory of moves (which
// the capture's move of the followed app pointed at the capture's sink) makes it on that sink. What the
// speakers and the sender got while it played, and where that memory sends the next music stream, read back
// from the server (PulseAudio's stream-restore entry, WirePlumber's state file).

#include "plateforme/ConnexionPulse.hpp"
#include "plateforme/RequetesPulse.hpp"
#include "tests/commun/EnvoiAudioEnregistreur.hpp"
#include "tests/commun/PairSon.hpp"
#include "tests/commun/Processus.hpp"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace AuralinTests {

// paplay, a client of the server's pulse protocol as most players are; or mpv on PipeWire, which speaks it
// natively (`--ao=pipewire`: no fallback to the pulse protocol) and tags audio-only playback
// media.role=Music. mpv's stream starts playing before PipeWire links it, and the link comes after the
// stream's last event in 6 or 7 starts of 10. pw-play's stream is linked before its last event, which the
// events alone already show (40 starts of 40 went back), so it would prove nothing here.
enum class AutreApp { aucune, paplay, mpv };

struct PassageAutreApp {
    // What it played.
    std::vector<std::int16_t> signal;
    // The speakers' monitor meanwhile.
    std::vector<float> hautParleurs;
    // What the sender got meanwhile.
    std::vector<float> envoye;
    // Starts before this one that froze and were stopped.
    int figees = 0;
};

inline std::vector<std::string> commandeAutreApp(const PairSon& serveur, AutreApp app,
                                                 const std::string& fichier) {
    if (app == AutreApp::mpv)
        return {"env",           "PIPEWIRE_RUNTIME_DIR=" + serveur.dossier() + "/run",
                "mpv",           "--no-config",
                "--no-video",    "--no-terminal",
                "--ao=pipewire", fichier};
    return {"paplay", "--client-name=autre", "--property=media.role=music", fichier};
}

// Blocking: it plays to its end. mpv 0.35 on PipeWire 0.3.65 sometimes freezes for good when its stream is
// moved as it starts, any mover alike (2 of 20 starts moved by `pactl move-sink-input` alone, about 1 in 750
// sent back by the capture on a loaded machine): its stream runs on the speakers, silent, and the player
// never ends. Such a start is the player's own fault, stopped once it has run far longer than its second
// takes on a loaded machine, and made again.
inline PassageAutreApp joueAutreAppMusique(const PairSon& serveur, const EnvoiAudioEnregistreur& envoi,
                                           AutreApp app) {
    constexpr auto finAttendue = std::chrono::seconds(30);
    constexpr int demarragesAuPlus = 3;
    const auto fichier = serveur.dossier() + "/autre-app.wav";
    const auto signal = ecrisSignal(fichier, serveur.frequence(), 1, 777);
    for (int figees = 0;; ++figees) {
        PassageAutreApp passage{signal, {}, {}, figees};
        EnregistrementMoniteur hautParleurs(serveur, "speakers");
        const auto avant = 2 * static_cast<std::size_t>(envoi.images());
        Processus joueur(commandeAutreApp(serveur, app, fichier));
        const bool fini = joueur.attendsFin(finAttendue).has_value();
        joueur.arrete();
        passage.hautParleurs = hautParleurs.arrete();
        const auto tout = envoi.echantillons();
        if (avant < tout.size())
            passage.envoye.assign(tout.begin() + static_cast<std::ptrdiff_t>(avant), tout.end());
        if (fini || figees + 1 == demarragesAuPlus) return passage;
    }
}

// The sink the server's memory makes the next music stream on ("" for the default output); none when it
// cannot be read. WirePlumber writes its state a second after a change.
inline std::optional<std::string> memoireDesMusiques(const PairSon& serveur) {
    if (serveur.serveur() == ServeurSon::pipewire) {
        std::ifstream etat(serveur.dossier() + "/state/wireplumber/restore-stream");
        const std::string cle = "Output/Audio:media.role:Music:target=";
        for (std::string ligne; std::getline(etat, ligne);)
            if (ligne.starts_with(cle)) return ligne.substr(cle.size());
        return std::string();
    }
    AuralinPlateforme::ConnexionPulse connexion("memoire", false);
    AuralinPlateforme::ConnexionPulse::Verrou verrou(connexion);
    if (connexion.attendsPret() != 0) return std::nullopt;
    const auto entrees = AuralinPlateforme::RequetesPulse::memoire(connexion);
    if (!entrees) return std::nullopt;
    for (const auto& entree : *entrees)
        if (entree.cle == "sink-input-by-media-role:music") return entree.puits;
    return std::string();
}

} // namespace AuralinTests
