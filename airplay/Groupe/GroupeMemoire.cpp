/*
 * Holds a list of speakers and their members in memory and mirrors it to a JSON file. The
 * constructor reads the file once; lookups then copy from the list under the lock. A change edits
 * the list and raises its version under that lock, releases it, then awaits a turn on the writing
 * strand, where the newest list is copied and written. The version lets turns whose change is
 * already covered end without touching the disk.
 */
#include "airplay/Groupe/GroupeMemoire.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Contrat/CodageJson.hpp"
#include "fondation/Acteur.hpp"
#include "fondation/FileGlobale.hpp"
#include "plateforme/DossierXdg.hpp"
#include "plateforme/FichierAtomique.hpp"
#include "plateforme/FichierRegulier.hpp"

#include <asio/strand.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <ranges>

namespace AuralinAirPlay {

namespace {

constexpr const char* nomFichier = "dernieres-enceintes.json";

// Far more than the rooms of any home take.
constexpr std::size_t tailleMaximale = 1024 * 1024;

std::vector<GroupeMemoire::Retenue> lis(const std::filesystem::path& fichier) {
    const auto contenu = AuralinPlateforme::litFichierRegulier(fichier, tailleMaximale).contenu;
    if (!contenu) return {};
    // Only JSON errors are caught here: text that does not parse or lacks a required key counts as
    // an empty list.
    try {
        return GroupeMemoire::decodeFichier(*contenu);
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

std::vector<IdentifiantEnceinte> identifiantsDe(const std::vector<std::string>& textes) {
    return {textes.begin(), textes.end()};
}

} // namespace

std::vector<GroupeMemoire::Retenue> GroupeMemoire::decodeFichier(std::string_view contenu) {
    using namespace CodageJson;
    const auto document = nlohmann::json::parse(contenu);
    entier<std::int64_t>(champ(document, "version")); // required, whatever its value
    std::vector<Retenue> liste;
    for (const auto& element : tableau(champ(document, "enceintes"))) {
        Retenue retenue{texte(champ(element, "id")), {}};
        for (const auto& membre : tableau(champ(element, "membres")))
            retenue.membres.push_back(texte(membre));
        liste.push_back(std::move(retenue));
    }
    return liste;
}

std::string GroupeMemoire::encodeFichier(const std::vector<Retenue>& liste) {
    // Made an array explicitly: a default JSON value is null, and an empty list would then be
    // written as null instead of [].
    nlohmann::ordered_json enceintes = nlohmann::ordered_json::array();
    for (const auto& retenue : liste)
        enceintes.push_back({{"id", retenue.id}, {"membres", retenue.membres}});
    return nlohmann::ordered_json{{"version", 1}, {"enceintes", std::move(enceintes)}}.dump();
}

std::filesystem::path GroupeMemoire::fichierParDefaut() {
    return AuralinPlateforme::dossierXdg("XDG_STATE_HOME", ".local/state") / "auralin" / nomFichier;
}

// `liste_` is read through `fichier_`, so the path must stay declared before the list in the
// class.
GroupeMemoire::GroupeMemoire(std::filesystem::path fichier)
    : fichier_(std::move(fichier)), liste_(lis(fichier_)),
      ecrivain_(asio::make_strand(Auralin::reserveDe(Auralin::FileGlobale::utilitaire))) {}

std::vector<IdentifiantEnceinte> GroupeMemoire::membres(const IdentifiantEnceinte& enceinte) const {
    std::lock_guard verrou(garde_);
    const auto entree = std::ranges::find(liste_, enceinte.valeurBrute(), &Retenue::id);
    return entree == liste_.end() ? std::vector<IdentifiantEnceinte>{} : identifiantsDe(entree->membres);
}

std::vector<IdentifiantEnceinte> GroupeMemoire::identifiants() const {
    std::lock_guard verrou(garde_);
    std::vector<IdentifiantEnceinte> ids;
    ids.reserve(liste_.size());
    for (const auto& retenue : liste_)
        ids.emplace_back(retenue.id);
    return ids;
}

asio::awaitable<void> GroupeMemoire::retiens(IdentifiantEnceinte enceinte, std::vector<IdentifiantEnceinte> membres) {
    // Built before the lock is taken, which keeps these string copies out of the locked section.
    Retenue nouvelle{enceinte.valeurBrute(), {}};
    for (const auto& membre : membres)
        nouvelle.membres.push_back(membre.valeurBrute());
    {
        // The block ends before the co_await: a mutex must be unlocked by the thread that locked
        // it, and a coroutine may resume on another.
        std::lock_guard verrou(garde_);
        if (auto entree = std::ranges::find(liste_, nouvelle.id, &Retenue::id); entree != liste_.end())
            *entree = std::move(nouvelle);
        else
            liste_.push_back(std::move(nouvelle));
        ++version_;
    }
    co_await ecrisLaDerniere();
}

asio::awaitable<void> GroupeMemoire::oublie(IdentifiantEnceinte enceinte) {
    {
        std::lock_guard verrou(garde_);
        // An unknown speaker leaves the version as it was and skips the wait for the strand.
        if (std::erase_if(liste_, [&](const Retenue& r) { return r.id == enceinte.valeurBrute(); }) == 0) co_return;
        ++version_;
    }
    co_await ecrisLaDerniere();
}

// The write must not run on the caller's executor (a library strand): it waits for the disk. It runs to its
// end even when the caller is cancelled, so that the file never lags behind the list.
asio::awaitable<void> GroupeMemoire::ecrisLaDerniere() {
    // An asio awaitable starts only once awaited, so the list is copied when the strand runs this
    // turn, not here.
    auto ecriture = ecris();
    co_await Auralin::jusquauBout(ecrivain_, std::move(ecriture));
}

asio::awaitable<void> GroupeMemoire::ecris() {
    std::vector<Retenue> liste;
    std::uint64_t version = 0;
    {
        // List and version are copied together so that they match; encoding and disk work then run
        // without the lock, and lookups never wait for them.
        std::lock_guard verrou(garde_);
        liste = liste_;
        version = version_;
    }
    // An earlier caller's turn already wrote this list, or a newer one.
    if (version == versionEcrite_) co_return;
    // Recorded before the attempt, so a failed write is not repeated for the same version; the
    // next change writes the whole list again.
    versionEcrite_ = version;
    try {
        AuralinPlateforme::creeDossiers(fichier_.parent_path(), 0700);
        // Encoding stays inside the try as well, since dump throws on strings that are not valid
        // UTF-8.
        AuralinPlateforme::ecrisAtomiquement(fichier_, encodeFichier(liste), 0600);
    } catch (const std::exception& echec) {
        Journal::erreur("groupe", [&] {
            return "dernières enceintes non écrites (" + std::to_string(liste.size()) + ") : " + echec.what();
        });
    }
}

} // namespace AuralinAirPlay
