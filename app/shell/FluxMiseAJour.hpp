#pragma once
// The update feed, as the server sends it: a signed envelope around the description of the latest version.
//
//     {"contenu": "<the description, a JSON text>", "signature": "<Base64 of Ed25519 over contenu's bytes>"}
//     description: {"version": "0.2.0", "versionAffichee": "0.2", "adresse": "https://…/Auralin.AppImage",
//                   "taille": 12345678, "signature": "<Base64 of Ed25519 over the artifact's bytes>",
//                   "notes": "What is new, plain text (optional)"}
//
// The feed comes from the network: everything is checked before use, and anything else is refused with an
// ErreurMiseAJour of domain "flux" (or "signature" when the envelope's signature does not match the key).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Auralin {

// The largest artifact the program accepts to download.
inline constexpr std::uint64_t tailleMaxArtefact = 512 * 1024 * 1024;
// The largest feed.
inline constexpr std::size_t tailleMaxFlux = 64 * 1024;
// The longest notes the update window shows.
inline constexpr std::size_t tailleMaxNotes = 8 * 1024;

struct FluxMiseAJour {
    std::string version;         // dotted numbers, compared with `estPlusRecente`
    std::string versionAffichee; // for people
    std::string adresse;         // https
    std::uint64_t taille = 0;    // 1 to tailleMaxArtefact
    std::vector<std::uint8_t> signature; // 64 bytes
    std::string notes;           // what is new, plain text; empty when the feed has none

    bool operator==(const FluxMiseAJour&) const = default;
};

struct EnveloppeSignee {
    std::string contenu;
    std::vector<std::uint8_t> signature;
};

EnveloppeSignee lisEnveloppe(std::span<const std::uint8_t> corps);
FluxMiseAJour lisContenuFlux(std::string_view contenu);
// The envelope, its signature against `clePublique`, then the description.
FluxMiseAJour lisFluxSigne(std::span<const std::uint8_t> corps, std::span<const std::uint8_t> clePublique);

// Whether the dotted version `candidate` comes after `courante` ("0.10" after "0.9"; "1.0" equals "1").
// False when either is not a version.
bool estPlusRecente(std::string_view candidate, std::string_view courante);

} // namespace Auralin
