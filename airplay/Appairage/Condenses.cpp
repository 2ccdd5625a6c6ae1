/*
 * Computes a digest in one pass over a list of byte strings; sha512 and sha256 differ only in the
 * algorithm they give to condense.
 */
#include "airplay/Appairage/Condenses.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <openssl/evp.h>

#include <memory>

namespace AuralinAirPlay {

namespace {

Octets condense(const EVP_MD* algorithme, std::initializer_list<OctetsVue> morceaux) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexte(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    Octets resultat(static_cast<std::size_t>(EVP_MD_get_size(algorithme)));
    bool reussi = contexte && EVP_DigestInit_ex(contexte.get(), algorithme, nullptr) == 1;
    // The pieces are fed without separators, so "ab" then "c" gives the digest of "abc". After a
    // failure, a null contexte included, the remaining calls are skipped.
    for (OctetsVue morceau : morceaux)
        reussi = reussi && EVP_DigestUpdate(contexte.get(), morceau.data(), morceau.size()) == 1;
    reussi = reussi && EVP_DigestFinal_ex(contexte.get(), resultat.data(), nullptr) == 1;
    if (!reussi) throw ErreurAirPlay::chiffrement("condensé refusé par OpenSSL");
    return resultat;
}

} // namespace

Octets sha512(std::initializer_list<OctetsVue> morceaux) {
    return condense(EVP_sha512(), morceaux);
}

Octets sha256(OctetsVue octets) {
    return condense(EVP_sha256(), {octets});
}

} // namespace AuralinAirPlay
