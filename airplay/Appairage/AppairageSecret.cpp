/*
 * Turns the pairing's shared secret into the keys of one encrypted channel. A Canal selects one
 * salt and two info texts; cles runs derive twice with that salt and a different info each time,
 * and chiffrement hands the pair, outgoing key first, to the channel object. These methods only
 * read secret_ and derive afresh at each call, so the same Canal gives the same keys again.
 */
#include "airplay/Appairage/AppairageSecret.hpp"

#include "airplay/Appairage/AppairageCanalChiffre.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Hachage.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <array>
#include <memory>

namespace AuralinAirPlay {

namespace {

constexpr std::size_t octetsCleCanal = 32;

struct Etiquettes {
    std::string_view sel;      // the salt, before a remote-control channel's seed
    std::string_view sortante; // info of the key that seals what the sender writes
    std::string_view entrante; // info of the key that opens what it reads
};

// Labels stand in the sender's order, outgoing then incoming, which is why the evenements row has
// its Read text first. Changing one character of a label changes the derived keys.
constexpr Etiquettes etiquettes(AppairageSecret::Canal::Cas cas) noexcept {
    using Cas = AppairageSecret::Canal::Cas;
    switch (cas) {
    case Cas::controle:
        return {"Control-Salt", "Control-Write-Encryption-Key", "Control-Read-Encryption-Key"};
    case Cas::evenements:
        return {"Events-Salt", "Events-Read-Encryption-Key", "Events-Write-Encryption-Key"};
    case Cas::telecommande:
        return {"DataStream-Salt", "DataStream-Output-Encryption-Key", "DataStream-Input-Encryption-Key"};
    }
    return {};
}

} // namespace

std::string AppairageSecret::Canal::sel() const {
    std::string texte(etiquettes(cas_).sel);
    // The seed is appended in decimal: seed 42 gives "DataStream-Salt42", so each seed leads to
    // its own pair of keys.
    if (cas_ == Cas::telecommande) texte += std::to_string(seed_);
    return texte;
}

std::string_view AppairageSecret::Canal::infoSortante() const noexcept {
    return etiquettes(cas_).sortante;
}

std::string_view AppairageSecret::Canal::infoEntrante() const noexcept {
    return etiquettes(cas_).entrante;
}

std::size_t AppairageSecret::Canal::hache() const noexcept {
    Auralin::Hacheur hacheur;
    hacheur.ajoute(static_cast<int>(cas_));
    // The factories set the seed to 0 in the other two cases, so leaving it out there still makes
    // equal channels hash alike.
    if (cas_ == Cas::telecommande) hacheur.ajoute(seed_);
    return hacheur.valeur();
}

CleSymetrique AppairageSecret::derive(std::string_view sel, std::string_view info) const {
    const std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr),
                                                                EVP_KDF_free);
    const std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> contexte(
        kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr, EVP_KDF_CTX_free);
    // OpenSSL takes the parameters as mutable pointers but only reads them.
    auto tampon = [](auto vue) { return const_cast<void*>(static_cast<const void*>(vue.data())); };
    // The length of 0 passed below makes OpenSSL measure this text itself, so it must stay
    // null-terminated.
    char condense[] = "SHA512";
    const OctetsVue cle = secret_.octets();
    const std::array parametres{
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, condense, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, tampon(cle), cle.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, tampon(sel), sel.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, tampon(info), info.size()),
        OSSL_PARAM_construct_end(),
    };
    std::array<std::uint8_t, octetsCleCanal> sortie{};
    // A failed fetch leaves contexte null too, so this one test covers all three OpenSSL steps.
    if (!contexte || EVP_KDF_derive(contexte.get(), sortie.data(), sortie.size(), parametres.data()) != 1)
        throw ErreurAirPlay::chiffrement("dérivation HKDF refusée par OpenSSL");
    CleSymetrique derivee(sortie);
    // derivee holds its own copy by now; without this the key bytes would stay behind on the
    // stack.
    OPENSSL_cleanse(sortie.data(), sortie.size());
    return derivee;
}

AppairageSecret::Cles AppairageSecret::cles(const Canal& canal) const {
    const std::string sel = canal.sel();
    CleSymetrique sortante = derive(sel, canal.infoSortante());
    return Cles{std::move(sortante), derive(sel, canal.infoEntrante())};
}

AppairageCanalChiffre AppairageSecret::chiffrement(const Canal& canal) const {
    const Cles paire = cles(canal);
    return AppairageCanalChiffre(paire.sortante, paire.entrante);
}

} // namespace AuralinAirPlay
