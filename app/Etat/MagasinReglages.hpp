#pragma once
// The key–value store under the preferences: one JSON object whose members are the settings, kept in
// memory and, for the user's settings, in one file that a person may edit. Every write rewrites the whole
// file atomically (folder 0700, file 0600), so members that no one here knows stay as they were. The write
// blocks on the disk, so it runs on the background pool while the caller's executor goes on.
//
// The file is read without blocking and without following a link, and only when it is a regular file. One
// larger than 1 MiB, nested deeper than the settings ever are, or that is no JSON object is set aside next to
// it ("preferences.json.illisible", replacing the copy set aside before) and the settings start from their
// defaults; when it can neither be read (a link, a FIFO…) nor set aside, the session never writes over it.
// Either way nothing the user wrote is lost, and the journal says what happened.

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Auralin {

class MagasinReglages {
public:
    using Journal = std::function<void(const std::string&)>;

    // The settings file at `fichier`, read now; the folder and the file are made at the first write.
    static MagasinReglages fichier(std::filesystem::path fichier, Journal journal);
    // In memory only, never on disk: for previews, and for tests of what reads it.
    static MagasinReglages memoire(nlohmann::json document = nlohmann::json::object());

    // The settings document that `texte` holds, or none when it is no JSON object or nests too deep.
    static std::optional<nlohmann::json> document(std::string_view texte);

    // The member `cle`; none when it is absent or null.
    const nlohmann::json* valeur(std::string_view cle) const;
    // A boolean member, strictly: any other value reads as absent.
    std::optional<bool> booleen(std::string_view cle) const;
    // A string member, strictly.
    std::optional<std::string> texte(std::string_view cle) const;

    // Changes the document in memory only; `enregistre` writes it.
    void regle(std::string_view cle, nlohmann::json valeur);
    void retire(std::string_view cle);

    // Writes the document as it is now when it differs from what the file last received, on the background
    // pool, and resumes the caller on its own executor. One write at a time: the caller never starts one
    // while another is under way, so the file only ever goes from an older document to a newer one. False
    // when the write failed: the journal says why, the file keeps its previous content and the next call
    // tries again. The store stays in place until the write ends.
    asio::awaitable<bool> enregistre();

private:
    MagasinReglages(nlohmann::json document, std::optional<std::filesystem::path> fichier, Journal journal);

    nlohmann::json document_;
    std::optional<std::filesystem::path> fichier_;
    Journal journal_;
    // Why this session must not write over the file, when it could not be read nor set aside.
    std::optional<std::string> ecritureInterdite_;
    // Something set in memory has neither reached the file nor left for it.
    bool aEnregistrer_ = false;
};

} // namespace Auralin
