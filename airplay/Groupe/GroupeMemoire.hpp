#pragma once
// The speakers that were on, each with the members it had when it was lit, kept across launches in one small
// JSON file. The list in memory is the truth once the file has been read at creation; every change is
// followed by a write of the whole list.
//
// Lightings and turnings off call in from many tasks at once. The list changes under a short lock that never
// touches the file; the file is written on a strand of the process's background pool, one write at a time,
// and each write takes the newest list: the file always ends with the last change, whichever caller's write
// runs last. The memory owns no thread: a write under way keeps its caller, who holds the memory, and the
// last reference may go on any thread, a writing one included.
// The file holds whole device ids: its folder is created 0700 and the file is 0600.

#include "airplay/Contrat/IdentifiantEnceinte.hpp"
#include "fondation/Hachage.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace AuralinAirPlay {

class GroupeMemoire {
public:
    // One remembered speaker: its id and its members' ids, raw values as given, members in the order given.
    struct Retenue {
        std::string id;
        std::vector<std::string> membres;
        friend bool operator==(const Retenue&, const Retenue&) = default;
    };

    // The list a file's text holds. Strict: a missing "version" or "enceintes", an entry without "id" or
    // "membres", or a value of the wrong type refuses the whole text (nlohmann::json::exception); other keys
    // are ignored and the version's value is not checked.
    static std::vector<Retenue> decodeFichier(std::string_view contenu);
    // The file's text for a list: compact, keys in the order "version" (1), "enceintes"; "id", "membres".
    static std::string encodeFichier(const std::vector<Retenue>& liste);

    // $XDG_STATE_HOME/auralin/dernieres-enceintes.json (~/.local/state when unset), worked out at each call.
    static std::filesystem::path fichierParDefaut();

    // Reads the file; a missing, unreadable or malformed one gives an empty list, silently.
    explicit GroupeMemoire(std::filesystem::path fichier = fichierParDefaut());
    GroupeMemoire(const GroupeMemoire&) = delete;
    GroupeMemoire& operator=(const GroupeMemoire&) = delete;

    const std::filesystem::path& fichier() const noexcept { return fichier_; }

    // The members remembered with the first entry of `enceinte`, in order; empty when there is none.
    std::vector<IdentifiantEnceinte> membres(const IdentifiantEnceinte& enceinte) const;
    // Every remembered id, in list order.
    std::vector<IdentifiantEnceinte> identifiants() const;

    // Replaces the first entry of `enceinte` in place, or appends one, then writes the file, even when
    // nothing changed. The list changes before the first suspension; the caller resumes once a list at least
    // that new is on disk (or its write failed, which is logged). Never throws.
    asio::awaitable<void> retiens(IdentifiantEnceinte enceinte, std::vector<IdentifiantEnceinte> membres);
    // Removes every entry of `enceinte`; writes the file only when one was removed. Never throws.
    asio::awaitable<void> oublie(IdentifiantEnceinte enceinte);

private:
    asio::awaitable<void> ecrisLaDerniere();
    asio::awaitable<void> ecris(); // on the writing strand only

    std::filesystem::path fichier_;
    mutable std::mutex garde_;
    std::vector<Retenue> liste_;         // under garde_
    std::uint64_t version_ = 0;          // under garde_: one more at each change
    std::uint64_t versionEcrite_ = 0;    // on the writing strand: the last list handed to the file
    asio::any_io_executor ecrivain_;     // the writing strand
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::GroupeMemoire::Retenue> {
    std::size_t operator()(const AuralinAirPlay::GroupeMemoire::Retenue& retenue) const noexcept {
        Auralin::Hacheur hacheur;
        hacheur.ajoute(retenue.id).ajoute(retenue.membres.size());
        for (const auto& membre : retenue.membres)
            hacheur.ajoute(membre);
        return hacheur.valeur();
    }
};
