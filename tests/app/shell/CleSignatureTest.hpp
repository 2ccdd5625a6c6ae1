/*
 * Builds validly signed update feeds in memory, so that tests can check signatures without any
 * stored key. The constructor makes the Ed25519 key that the methods share; flux signs the
 * artefact, puts that signature in the description, then signs the description's text in turn.
 * Both signatures go through signe and base64, and publiqueBase64 gives the key that checks them.
 */
#pragma once
// A signing key made for one test, and what the update engine reads: signatures, the feed's envelope, the
// public key in Base64.

#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace AuralinTests {

inline std::string base64(std::span<const std::uint8_t> octets) {
    // The encoder writes 4 characters for each group of 3 bytes begun, plus a final NUL that needs
    // its own room. For a 64-byte signature that is 4 * 22 + 1 = 89, and the resize to the
    // returned count leaves 88.
    std::string texte(4 * ((octets.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(texte.data()), octets.data(),
                                  static_cast<int>(octets.size()));
    texte.resize(static_cast<std::size_t>(n));
    return texte;
}

// Copies nothing: the text must outlive the returned view.
inline std::span<const std::uint8_t> octetsDe(std::string_view texte) {
    return {reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()};
}

class CleSignatureTest {
public:
    CleSignatureTest() : cle_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {
        if (!cle_) throw std::runtime_error("clé Ed25519 impossible");
    }

    std::vector<std::uint8_t> publique() const {
        std::vector<std::uint8_t> octets(32);
        std::size_t taille = octets.size();
        EVP_PKEY_get_raw_public_key(cle_.get(), octets.data(), &taille);
        return octets;
    }
    std::string publiqueBase64() const { return base64(publique()); }

    std::vector<std::uint8_t> signe(std::span<const std::uint8_t> message) const {
        std::vector<std::uint8_t> signature(64);
        std::size_t taille = signature.size();
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexte(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // No digest is named because Ed25519 signs the message itself, which is also why
        // EVP_DigestSign takes it whole in one call.
        EVP_DigestSignInit(contexte.get(), nullptr, nullptr, nullptr, cle_.get());
        EVP_DigestSign(contexte.get(), signature.data(), &taille, message.data(), message.size());
        return signature;
    }

    // The feed describing `artefact` at `adresse`, as the update server publishes it.
    std::string flux(const std::string& version, const std::string& adresse,
                     std::span<const std::uint8_t> artefact) const {
        // Serialised once and carried as a string inside the envelope: the signature covers these
        // exact bytes, which an object serialised again might not give back.
        const std::string contenu = nlohmann::json{{"version", version},
                                                   {"versionAffichee", version},
                                                   {"adresse", adresse},
                                                   {"taille", artefact.size()},
                                                   {"signature", base64(signe(artefact))}}
                                        .dump();
        return nlohmann::json{{"contenu", contenu}, {"signature", base64(signe(octetsDe(contenu)))}}.dump();
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> cle_;
};

} // namespace AuralinTests
