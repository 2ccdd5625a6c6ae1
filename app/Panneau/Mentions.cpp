#include "app/Panneau/Mentions.hpp"

#include "airplay/Commun/Utf8.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Auralin {

namespace {

std::vector<Mentions::Bibliotheque> table() {
    using L = Mentions::Licence;
    return {
        {"Qt", "The Qt Company", L::lgpl3, "Auralin draws its windows and its tray icon with %@.", {}},
        {"libavcodec", "The FFmpeg developers", L::lgpl21, "Auralin encodes Apple Lossless audio with %@.", {}},
        {"libsoxr", "Rob Sykes", L::lgpl21, "Auralin converts sample rates with %@.", {}},
        {"OpenSSL", "The OpenSSL Project", L::apache2, "Auralin encrypts, pairs and checks updates with %@.", {}},
        {"Asio", "Christopher M. Kohlhoff", L::boost, "Auralin’s network and timers run on %@.", {}},
        {"ICU", "Unicode, Inc.", L::unicode, "Auralin compares and counts text with %@.", {}},
        {"Avahi", "Lennart Poettering, Trent Lloyd", L::lgpl21, "Auralin finds your speakers with %@.", {}},
        {"libpulse", "The PulseAudio developers", L::lgpl21, "Auralin captures the music app’s sound through %@.", {}},
        {"sdbus-c++", "Kistler Group", L::lgpl21, "Auralin talks to music players over D-Bus with %@.", {}},
        {"nlohmann-json", "Niels Lohmann", L::mit, "Auralin reads and writes its settings with %@.", {}},
        {"libcurl", "Daniel Stenberg", L::curl, "Auralin downloads artwork and updates with %@.", {}},
    };
}

std::optional<std::string> lisTexte(const std::filesystem::path& fichier) {
    std::ifstream flux(fichier, std::ios::binary);
    if (!flux) return std::nullopt;
    std::string texte{std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
    if (flux.bad() || !AuralinAirPlay::Utf8::valide(texte)) return std::nullopt;
    const auto debut = texte.find_first_not_of("\r\n");
    if (debut == std::string::npos) return std::string();
    const auto fin = texte.find_last_not_of("\r\n");
    return texte.substr(debut, fin - debut + 1);
}

std::filesystem::path dossierDuProgramme() {
    std::error_code erreur;
    const auto programme = std::filesystem::read_symlink("/proc/self/exe", erreur);
    if (erreur) return {};
    return programme.parent_path().parent_path() / "share" / "auralin" / "licences";
}

} // namespace

int Mentions::licencesLues() const {
    int lues = 0;
    for (const auto& bibliotheque : bibliotheques)
        if (bibliotheque.texte) ++lues;
    return lues;
}

Mentions Mentions::charge(const std::filesystem::path& dossier) {
    Mentions mentions{table()};
    for (auto& bibliotheque : mentions.bibliotheques)
        bibliotheque.texte = lisTexte(dossier / (bibliotheque.nom + ".txt"));
    return mentions;
}

std::filesystem::path Mentions::dossierLicences() {
    std::error_code erreur;
    if (const char* impose = std::getenv("AURALIN_LICENCES"); impose && *impose) return impose;
    if (const auto installe = dossierDuProgramme(); !installe.empty() && std::filesystem::is_directory(installe, erreur))
        return installe;
    return AURALIN_LICENCES_SOURCES;
}

const Mentions& Mentions::chargees() {
    static const Mentions mentions = charge(dossierLicences());
    return mentions;
}

const char* Mentions::nomLicence(Licence licence) {
    switch (licence) {
    case Licence::lgpl3: return "GNU Lesser General Public License 3";
    case Licence::lgpl21: return "GNU Lesser General Public License 2.1 or later";
    case Licence::apache2: return "Apache License 2.0";
    case Licence::boost: return "Boost Software License 1.0";
    case Licence::unicode: return "Unicode License";
    case Licence::mit: return "MIT License";
    case Licence::curl: return "curl License";
    }
    return "";
}

} // namespace Auralin
