/*
 * Supplies the update engine with its callbacks: one fetches bytes over HTTPS, one installs an
 * artifact, one presents a feed. A failed download leaves as an ErreurMiseAJour whose domain tells
 * an HTTP answer from a transport failure. Installing first works out which copy of the program is
 * running, then hands installe that target, a cache folder and a file name cut from the feed's
 * address.
 */
#include "app/shell/ServicesMisesAJour.hpp"

#include "app/shell/Chemins.hpp"
#include "app/shell/ErreurMiseAJour.hpp"
#include "plateforme/DossierXdg.hpp"
#include "plateforme/RequeteHttps.hpp"

#include <curl/curl.h>

#include <cstdlib>

namespace Auralin {

namespace {

// The artifact's own file name, from the last segment of its address (the query left out).
std::string nomArtefact(const std::string& adresse) {
    const auto chemin = adresse.substr(0, adresse.find_first_of("?#"));
    const auto nom = chemin.substr(chemin.find_last_of('/') + 1);
    // An address ending in a slash gives an empty name, and the two dot names designate folders,
    // so a fixed name replaces them.
    return nom.empty() || nom == "." || nom == ".." ? "Auralin" : nom;
}

} // namespace

std::vector<std::uint8_t> telechargeMiseAJour(const std::string& adresse, std::size_t tailleMax,
                                              const std::optional<std::filesystem::path>& autorite) {
    AuralinPlateforme::OptionsRequeteHttps options;
    options.tailleMaximale = tailleMax;
    options.autoriteDeTest = autorite;
    auto reponse = AuralinPlateforme::requeteHttps(adresse, options);
    if (reponse.corps) return std::move(*reponse.corps);
    using Genre = AuralinPlateforme::EchecHttps::Genre;
    // Read without a test: a reply that has no body must carry its failure.
    const auto& echec = *reponse.echec;
    const bool http = echec.genre == Genre::statut || echec.genre == Genre::vide;
    throw ErreurMiseAJour(echec.description, http ? "http" : "curl", echec.code);
}

ServicesMoteur servicesMisesAJour(std::function<void(const FluxMiseAJour*)> presente) {
    ServicesMoteur services;
    services.telecharge = [](const std::string& adresse, std::size_t tailleMax) {
        return telechargeMiseAJour(adresse, tailleMax);
    };
    services.installe = [](std::span<const std::uint8_t> artefact, const FluxMiseAJour& flux) {
        std::error_code erreur;
        // With an error code passed, an unreadable link gives an empty path instead of an
        // exception.
        const auto programme = std::filesystem::read_symlink("/proc/self/exe", erreur);
        std::optional<std::filesystem::path> appImage;
        // Inside an AppImage, /proc/self/exe points into the mounted image; APPIMAGE holds the
        // path of the image file itself. A relative value is ignored.
        if (const char* chemin = std::getenv("APPIMAGE"); chemin != nullptr && *chemin == '/') appImage = chemin;
        const auto cible = cibleInstallation(programme, appImage, AuralinPlateforme::dossierXdg("HOME", ""),
                                             possedeParDpkg);
        return installe(artefact, cible, Chemins::dossier() / "mises-a-jour", nomArtefact(flux.adresse));
    };
    services.presente = std::move(presente);
    return services;
}

} // namespace Auralin
