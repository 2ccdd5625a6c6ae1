/*
 * Turns the bytes of a signed update feed into a checked FluxMiseAJour, and decides whether one
 * dotted version is newer than another. lisFluxSigne chains the steps: the envelope is read, its
 * signature is checked against the key, and then the inner description is parsed. Any refusal is
 * thrown as an ErreurMiseAJour, so a caller never receives a partly filled result. Version
 * comparison instead answers false on unreadable input.
 */
#include "app/shell/FluxMiseAJour.hpp"

#include "app/shell/AdresseWeb.hpp"
#include "app/shell/Base64Strict.hpp"
#include "app/shell/ErreurMiseAJour.hpp"
#include "app/shell/SignatureEd25519.hpp"
#include "fondation/Nombres.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace Auralin {

namespace {

// Counted before trailing zeros are dropped, so "1.0.0.0.0" is refused although it would reduce to
// "1".
constexpr std::size_t composantesMax = 4;
// Nine digits reach at most 999999999, which fits in 32 bits; ten could overflow the cast below.
constexpr std::size_t chiffresMax = 9;
constexpr std::size_t versionAfficheeMax = 64;

[[noreturn]] void refuse(const std::string& raison) { throw ErreurMiseAJour("flux refusé : " + raison, "flux", 1); }

// Splits on dots and returns none for an empty part, so "", "1." and "1..2" are all refused, as
// are signs and letters.
std::optional<std::vector<std::uint32_t>> composantes(std::string_view version) {
    std::vector<std::uint32_t> resultat;
    for (std::size_t debut = 0;;) {
        const std::size_t fin = std::min(version.find('.', debut), version.size());
        const auto nombre = version.substr(debut, fin - debut);
        if (nombre.empty() || nombre.size() > chiffresMax ||
            !std::all_of(nombre.begin(), nombre.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        resultat.push_back(static_cast<std::uint32_t>(*entierDepuisTexte(nombre)));
        if (resultat.size() > composantesMax) return std::nullopt;
        if (fin == version.size()) break;
        debut = fin + 1;
    }
    // Makes "1.0" and "1" equal by reducing both to {1}. The first number always stays, so "0.0"
    // gives {0}.
    while (resultat.size() > 1 && resultat.back() == 0)
        resultat.pop_back();
    return resultat;
}

// The reference returned points into `objet`, which must outlive it.
const nlohmann::json& champ(const nlohmann::json& objet, const char* nom, nlohmann::json::value_t type) {
    const auto trouve = objet.find(nom);
    if (trouve == objet.end()) refuse(std::string("champ « ") + nom + " » absent");
    // An integer the server wrote as positive reads as unsigned; both count as a number.
    const bool entier = type == nlohmann::json::value_t::number_unsigned && trouve->is_number_integer();
    if (trouve->type() != type && !entier) refuse(std::string("champ « ") + nom + " » du mauvais type");
    return *trouve;
}

std::vector<std::uint8_t> signature(const nlohmann::json& objet) {
    auto octets = decodeBase64Strict(champ(objet, "signature", nlohmann::json::value_t::string).get<std::string>());
    if (!octets || octets->size() != 64) refuse("signature illisible");
    return std::move(*octets);
}

// Parsing runs with exceptions off: malformed text comes back as a discarded value and is refused
// here, in the same domain as the other feed errors.
nlohmann::json objetJson(std::string_view texte) {
    auto json = nlohmann::json::parse(texte.begin(), texte.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) refuse("pas un objet JSON");
    return json;
}

} // namespace

EnveloppeSignee lisEnveloppe(std::span<const std::uint8_t> corps) {
    if (corps.size() > tailleMaxFlux) refuse("trop grand");
    const auto json = objetJson(std::string_view(reinterpret_cast<const char*>(corps.data()), corps.size()));
    return {champ(json, "contenu", nlohmann::json::value_t::string).get<std::string>(), signature(json)};
}

FluxMiseAJour lisContenuFlux(std::string_view contenu) {
    const auto json = objetJson(contenu);
    FluxMiseAJour flux;
    flux.version = champ(json, "version", nlohmann::json::value_t::string).get<std::string>();
    if (!composantes(flux.version)) refuse("version illisible");
    flux.versionAffichee = champ(json, "versionAffichee", nlohmann::json::value_t::string).get<std::string>();
    // The length is counted in bytes, so accented letters in UTF-8 use up more than one of the 64.
    if (flux.versionAffichee.empty() || flux.versionAffichee.size() > versionAfficheeMax)
        refuse("version affichée vide ou trop longue");
    flux.adresse = champ(json, "adresse", nlohmann::json::value_t::string).get<std::string>();
    if (!estAdresseHttps(flux.adresse)) refuse("adresse de l'artefact pas en https");
    const auto& taille = champ(json, "taille", nlohmann::json::value_t::number_unsigned);
    // A negative integer gets through `champ`, so the sign is tested before get<std::uint64_t>
    // could turn it into a huge size.
    if (!taille.is_number_unsigned() || taille.get<std::uint64_t>() == 0 ||
        taille.get<std::uint64_t>() > tailleMaxArtefact)
        refuse("taille hors limites");
    flux.taille = taille.get<std::uint64_t>();
    flux.signature = signature(json);
    // Absent notes leave the field empty, but a present value that is not a string, null included,
    // refuses the whole feed.
    if (json.contains("notes")) {
        flux.notes = champ(json, "notes", nlohmann::json::value_t::string).get<std::string>();
        if (flux.notes.size() > tailleMaxNotes) refuse("notes trop longues");
    }
    return flux;
}

FluxMiseAJour lisFluxSigne(std::span<const std::uint8_t> corps, std::span<const std::uint8_t> clePublique) {
    const auto enveloppe = lisEnveloppe(corps);
    const auto* octets = reinterpret_cast<const std::uint8_t*>(enveloppe.contenu.data());
    // The signature covers the bytes of `contenu` once JSON escapes are decoded. The description
    // is parsed only after this check, from the same bytes.
    if (!signatureEd25519Valide(clePublique, std::span(octets, enveloppe.contenu.size()), enveloppe.signature))
        throw ErreurMiseAJour("signature du flux invalide", "signature", 1);
    return lisContenuFlux(enveloppe.contenu);
}

bool estPlusRecente(std::string_view candidate, std::string_view courante) {
    const auto a = composantes(candidate);
    const auto b = composantes(courante);
    // Strict order with the arguments swapped: true when `courante` sorts before `candidate`. For
    // "0.10" after "0.9", {0, 9} comes before {0, 10}; equal versions give false.
    return a && b && std::lexicographical_compare(b->begin(), b->end(), a->begin(), a->end());
}

} // namespace Auralin
