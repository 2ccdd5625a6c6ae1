/*
 * Checks an Ed25519 signature with OpenSSL in one call over the whole message, answering false for
 * each failure, whether of size, allocation or setup, so a caller cannot tell them from a
 * mismatch.
 */
#include "app/shell/SignatureEd25519.hpp"

#include <openssl/evp.h>

#include <memory>

namespace Auralin {

bool signatureEd25519Valide(std::span<const std::uint8_t> clePublique, std::span<const std::uint8_t> message,
                            std::span<const std::uint8_t> signature) noexcept {
    if (clePublique.size() != 32 || signature.size() != 64) return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> cle(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, clePublique.data(), clePublique.size()),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexte(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!cle || !contexte) return false;
    // The digest stays null because Ed25519 does its own hashing.
    if (EVP_DigestVerifyInit(contexte.get(), nullptr, nullptr, nullptr, cle.get()) != 1) return false;
    // Compared with 1 because errors may be negative, which would convert to true.
    return EVP_DigestVerify(contexte.get(), signature.data(), signature.size(), message.data(), message.size()) ==
           1;
}

} // namespace Auralin
