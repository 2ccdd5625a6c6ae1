/*
 * Builds the list of linked libraries from a fixed table, then attaches to each the licence text
 * found in a folder. The folder is chosen from an environment variable, the installed location or
 * a path set at build time, in that order. The shared list is loaded at its first use and then
 * kept for the whole process.
 */
#include "app/Panneau/Mentions.hpp"

#include "airplay/Commun/Utf8.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Auralin {

namespace {

// The last field of each row is the licence text, left empty here for charge to fill. The name
// doubles as a file name, so changing one means renaming its text file too.
std::vector<Mentions::Bibliotheque> table() {
    using L = Mentions::Licence;
    using R = Mentions::Reprise;
    return {
        {"Qt", "The Qt Company", L::lgpl3, R::fenetres, {}},
        {"libavcodec", "The FFmpeg developers", L::lgpl21, R::encodageAudio, {}},
        {"libsoxr", "Rob Sykes", L::lgpl21, R::conversionFrequences, {}},
        {"OpenSSL", "The OpenSSL Project", L::apache2, R::chiffrement, {}},
        {"Asio", "Christopher M. Kohlhoff", L::boost, R::reseauEtMinuteries, {}},
        {"ICU", "Unicode, Inc.", L::unicode, R::comparaisonTextes, {}},
        {"Avahi", "Lennart Poettering, Trent Lloyd", L::lgpl21, R::decouverteEnceintes, {}},
        {"libpulse", "The PulseAudio developers", L::lgpl21, R::captureSon, {}},
        {"sdbus-c++", "Kistler Group", L::lgpl21, R::lecteursDBus, {}},
        {"nlohmann-json", "Niels Lohmann", L::mit, R::reglages, {}},
        {"libcurl", "Daniel Stenberg", L::curl, R::telechargements, {}},
        {"fmt", "Victor Zverovich", L::mit, R::ecritureMessages, {}},
        {"libxcb", "Bart Massey, Jamey Sharp, Josh Triplett", L::x11, R::touchesVolume, {}},
    };
}

// Reads the whole file in binary, so that line endings arrive unchanged, and returns nothing when
// it can't be opened, fails while reading or isn't valid UTF-8.
std::optional<std::string> lisTexte(const std::filesystem::path& fichier) {
    std::ifstream flux(fichier, std::ios::binary);
    if (!flux) return std::nullopt;
    std::string texte{std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
    if (flux.bad() || !AuralinAirPlay::Utf8::valide(texte)) return std::nullopt;
    const auto debut = texte.find_first_not_of("\r\n");
    // A file of line breaks alone, or an empty one, gives an empty text, which still counts as
    // read.
    if (debut == std::string::npos) return std::string();
    const auto fin = texte.find_last_not_of("\r\n");
    // For "\nMIT\r\n" the kept characters run from index 1 to 3, so the length is 3 - 1 + 1 = 3.
    return texte.substr(debut, fin - debut + 1);
}

// Goes up two levels from the executable: /usr/bin/auralin gives /usr/share/auralin/licences. The
// path is empty when the link can't be read.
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
    // A variable set to nothing counts as unset.
    if (const char* impose = std::getenv("AURALIN_LICENCES"); impose && *impose) return impose;
    // With the error code, a folder that can't be examined counts as absent instead of throwing.
    if (const auto installe = dossierDuProgramme(); !installe.empty() && std::filesystem::is_directory(installe, erreur))
        return installe;
    return AURALIN_LICENCES_SOURCES;
}

const Mentions& Mentions::chargees() {
    // A local static is initialised once, even with several threads calling, so later changes to
    // the variable or the files aren't seen.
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
    case Licence::x11: return "X11 License";
    }
    return "";
}

} // namespace Auralin
