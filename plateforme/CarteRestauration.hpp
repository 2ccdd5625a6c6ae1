#pragma once
// Where each stream moved onto a capture sink came from, kept in a small private file for as long as the
// sink exists: a loaded module outlives its client, so after a crash the next start finds the sink by its tag
// and puts the streams back from this file. One file per capture sink, named after its tag,
// under $XDG_STATE_HOME/auralin/ (folder 0700, file 0600), replaced atomically.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace AuralinPlateforme {

struct FluxRestaure {
    std::uint32_t flux = 0;
    // The sink it was on, by name (indices do not survive a server restart).
    std::string puits;
    // It was on the default sink of that moment: it goes back to whatever is the default then.
    bool parDefaut = false;
    // Who played it (application.process.binary, else application.id): a stream the app opens again after a
    // crash has a new index.
    std::string identite;

    friend bool operator==(const FluxRestaure&, const FluxRestaure&) = default;
};

struct CarteRestauration {
    std::vector<FluxRestaure> flux;

    friend bool operator==(const CarteRestauration&, const CarteRestauration&) = default;

    // The file of the capture sink tagged `etiquette` (letters, digits, '-' and '_' only).
    static std::filesystem::path chemin(const std::string& etiquette);

    // Throws std::system_error when the folder or the file cannot be written; the previous file then stays.
    void ecris(const std::filesystem::path& fichier) const;
    // None when the file is missing or is not a map written by `ecris` (a damaged file is ignored, not
    // trusted).
    static std::optional<CarteRestauration> lis(const std::filesystem::path& fichier);
    static void efface(const std::filesystem::path& fichier) noexcept;
};

} // namespace AuralinPlateforme
