/*
 * Seals and opens messages with OpenSSL's ChaCha20-Poly1305 through one cipher context that keeps
 * its key between calls. The constructor loads the key and fixes the direction; scelle and ouvre
 * then set only the nonce, after checking direction and sizes. Both change that shared context, so
 * calls on one instance must not overlap.
 */
#include "airplay/Commun/ChaCha20Poly1305.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <utility>

namespace AuralinAirPlay {

namespace {

// OpenSSL takes lengths as int, so a larger size would change value in the casts below.
bool tientDansUnInt(std::size_t n) noexcept {
    return n <= static_cast<std::size_t>(INT_MAX);
}

} // namespace

// Counter 1 gives 00 00 00 00 01 00 00 00 00 00 00 00. A counter must not come back under the same
// key, since a repeated nonce repeats the keystream.
ChaCha20Poly1305::Nonce ChaCha20Poly1305::nonce(std::uint64_t compteur) noexcept {
    Nonce n{};
    ecrit(std::span(n), 4, compteur, OrdreOctets::petitBoutiste);
    return n;
}

ChaCha20Poly1305::ChaCha20Poly1305(OctetsVue cle, Sens sens) : contexte_(EVP_CIPHER_CTX_new()), sens_(sens) {
    if (contexte_ == nullptr) throw std::bad_alloc();
    // The length is tested first because OpenSSL reads 32 bytes from the pointer without being
    // told how many there are.
    pret_ =
        cle.size() == octetsCle && EVP_CipherInit_ex(contexte_, EVP_chacha20_poly1305(), nullptr, cle.data(),
                                                     nullptr, sens == Sens::scellement ? 1 : 0) == 1;
    if (!pret_) ERR_clear_error();
}

ChaCha20Poly1305::~ChaCha20Poly1305() {
    EVP_CIPHER_CTX_free(contexte_);
}

// The source is left without a context and not ready: its later calls are refused, and its
// destructor frees null, which OpenSSL ignores.
ChaCha20Poly1305::ChaCha20Poly1305(ChaCha20Poly1305&& autre) noexcept
    : contexte_(std::exchange(autre.contexte_, nullptr)), sens_(autre.sens_),
      pret_(std::exchange(autre.pret_, false)) {}

bool ChaCha20Poly1305::scelle(const Nonce& nonce, OctetsVue donneesAuthentifiees, OctetsVue clair,
                              std::span<std::uint8_t> chiffre, Etiquette etiquette) noexcept {
    if (!pret_ || sens_ != Sens::scellement || chiffre.size() != clair.size() ||
        !tientDansUnInt(clair.size()) || !tientDansUnInt(donneesAuthentifiees.size()))
        return false;
    // Neither count is read: the cipher writes one byte per input byte and the final step adds
    // none. The order below matters: nonce, authenticated data, text, final step, and only then
    // the tag.
    int ecrits = 0;
    int fin = 0;
    // Re-initialising with the nonce alone keeps the key schedule and resets the authenticator.
    return EVP_EncryptInit_ex(contexte_, nullptr, nullptr, nullptr, nonce.data()) == 1 &&
           (donneesAuthentifiees.empty() ||
            EVP_EncryptUpdate(contexte_, nullptr, &ecrits, donneesAuthentifiees.data(),
                              static_cast<int>(donneesAuthentifiees.size())) == 1) &&
           (clair.empty() || EVP_EncryptUpdate(contexte_, chiffre.data(), &ecrits, clair.data(),
                                               static_cast<int>(clair.size())) == 1) &&
           EVP_EncryptFinal_ex(contexte_, chiffre.data() + clair.size(), &fin) == 1 &&
           EVP_CIPHER_CTX_ctrl(contexte_, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(octetsEtiquette),
                               etiquette.data()) == 1;
}

ChaCha20Poly1305::Ouverture ChaCha20Poly1305::ouvre(const Nonce& nonce, OctetsVue donneesAuthentifiees,
                                                    OctetsVue chiffre,
                                                    std::span<const std::uint8_t, octetsEtiquette> etiquette,
                                                    std::span<std::uint8_t> clair) noexcept {
    if (!pret_ || sens_ != Sens::ouverture || clair.size() != chiffre.size() ||
        !tientDansUnInt(chiffre.size()) || !tientDansUnInt(donneesAuthentifiees.size()))
        return Ouverture::refusee;
    // The library takes the expected tag through a pointer to modifiable bytes.
    std::array<std::uint8_t, octetsEtiquette> attendue{};
    std::copy(etiquette.begin(), etiquette.end(), attendue.begin());
    int ecrits = 0;
    // The expected tag must be in the context before the final step, which compares it with the
    // one computed over the data.
    const bool prepare =
        EVP_DecryptInit_ex(contexte_, nullptr, nullptr, nullptr, nonce.data()) == 1 &&
        EVP_CIPHER_CTX_ctrl(contexte_, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(octetsEtiquette),
                            attendue.data()) == 1 &&
        (donneesAuthentifiees.empty() ||
         EVP_DecryptUpdate(contexte_, nullptr, &ecrits, donneesAuthentifiees.data(),
                           static_cast<int>(donneesAuthentifiees.size())) == 1) &&
        (chiffre.empty() || EVP_DecryptUpdate(contexte_, clair.data(), &ecrits, chiffre.data(),
                                              static_cast<int>(chiffre.size())) == 1);
    // Errors queued by the library stay pending here, so texteErreur can still quote them.
    if (!prepare) return Ouverture::refusee;
    int fin = 0;
    // The only failure left is the tag comparison, which the library makes in constant time.
    if (EVP_DecryptFinal_ex(contexte_, clair.data() + chiffre.size(), &fin) != 1) {
        // A wrong tag is an ordinary outcome, so it leaves nothing behind for a later texteErreur
        // to quote.
        ERR_clear_error();
        return Ouverture::etiquetteFausse;
    }
    return Ouverture::reussie;
}

std::string ChaCha20Poly1305::texteErreur() {
    // The queue belongs to the calling thread, so this must run on the thread where the failure
    // happened.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "erreur non précisée de la bibliothèque de chiffrement";
    std::array<char, 256> texte{};
    ERR_error_string_n(code, texte.data(), texte.size());
    return texte.data();
}

} // namespace AuralinAirPlay
