#pragma once
// A whole desktop of the program's own, for a test or a benchmark that runs the real program: Xvfb, a
// private session bus, a headless PulseAudio (or PipeWire), and avahi-daemon with shairport-sync receivers in a network
// namespace, each announced as an AirPlay room under a name of the caller's. The settings make Spotify the
// source chosen at an earlier run; `AppMusique(…, "spotify", "com.spotify.Client")` stands for it. From
// outside the program, like a user: its panel's window on the display and clicks on its tiles.

#include "tests/app/shell/programme/BusSessionPrive.hpp"
#include "tests/app/shell/programme/FenetresProgramme.hpp"
#include "tests/commun/AnnonceAvahi.hpp"
#include "tests/commun/BusSystemePrive.hpp"
#include "tests/commun/PairShairport.hpp"
#include "tests/commun/PairSon.hpp"
#include "tests/commun/PairXvfb.hpp"

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace AuralinTests {

class BureauSalles {
public:
    // One receiver per name in `pieces`, announced under that name; each honours the level its room is
    // given, as a receiver in a home does, unless `volumeFixe` (each then plays at full scale, so that its
    // output tells what it got). `optionsSon`: the sound server's (`PairSon`).
    explicit BureauSalles(const std::vector<std::string>& pieces, ServeurSon serveur = ServeurSon::pulseaudio,
                          const std::string& optionsSon = "", bool volumeFixe = false)
        : shairport_(options(pieces.size(), volumeFixe)), busSysteme_(shairport_.valeur("BUS")),
          son_(serveur, optionsSon) {
        for (std::size_t k = 1; k <= pieces.size(); ++k) {
            const auto prefixe = prefixeRaop(PairShairport::nom(static_cast<int>(k)));
            if (prefixe.size() != 12) throw std::runtime_error("service AirPlay 1 de shairport-sync non vu");
            annonces_.emplace_back(shairport_, pieces[k - 1], shairport_.port(static_cast<int>(k)),
                                   avecDeuxPoints(prefixe));
        }
        std::filesystem::create_directories(reglages() + "/auralin");
        std::ofstream(reglages() + "/auralin/preferences.json") << R"({"source": "com.spotify.client"})";
    }

    const PairXvfb& xvfb() const { return xvfb_; }
    const PairShairport& shairport() const { return shairport_; }
    const PairSon& son() const { return son_; }

    // What the program is started with.
    std::map<std::string, std::string> environnement() const {
        // Qt Quick draws with the software renderer: through Xvfb's GL the panel's window shows nothing.
        return {{"DISPLAY", xvfb_.affichage()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"QT_QUICK_BACKEND", "software"},
                {"DBUS_SESSION_BUS_ADDRESS", busSession_.adresse()},
                {"XDG_CONFIG_HOME", reglages()}};
    }

    // The panel of process `pid` while it is open.
    std::optional<Fenetre> panneauDe(pid_t pid) const { return AuralinTests::panneauDe(xvfb_, pid); }

    // A click on the tile `rang` places above the last one (0: the last), every tile below it being 48 high
    // with the list's spacing of 8: the last sits above the footer (24) and its spacing (12), inside the
    // bottom margin (12).
    bool cliqueTuile(const Fenetre& panneau, int rang) const {
        const int x = panneau.x + panneau.largeur / 2;
        const int y = panneau.y + panneau.hauteur - 12 - 24 - 12 - 24 - rang * (48 + 8);
        return xvfb_.xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

private:
    static PairShairport::Options options(std::size_t recepteurs, bool volumeFixe) {
        PairShairport::Options options;
        options.recepteurs = static_cast<int>(recepteurs);
        options.volumeFixe = volumeFixe;
        return options;
    }
    std::string reglages() const { return son_.dossier() + "/reglages"; }

    PairXvfb xvfb_;
    PairShairport shairport_;
    BusSystemePrive busSysteme_;
    PairSon son_;
    BusSessionPrive busSession_;
    std::list<AnnonceAirPlay> annonces_;
};

} // namespace AuralinTests
