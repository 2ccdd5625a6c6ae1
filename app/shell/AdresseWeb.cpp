/*
 * Parses a text with libcurl's URL API and keeps two parts of it, the scheme and the host. The
 * https check is built on that same parse.
 */
#include "app/shell/AdresseWeb.hpp"

#include "fondation/CasseASCII.hpp"

#include <curl/curl.h>

#include <memory>

namespace Auralin {

namespace {

// libcurl allocates the text it returns, so it is copied and then released with curl_free; a
// missing part gives no value.
std::optional<std::string> partie(CURLU* adresse, CURLUPart quelle, unsigned int options) {
    char* texte = nullptr;
    if (curl_url_get(adresse, quelle, &texte, options) != CURLUE_OK) return std::nullopt;
    std::string resultat(texte);
    curl_free(texte);
    return resultat;
}

} // namespace

std::optional<AdresseWeb> analyseAdresseWeb(std::string_view texte) {
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> adresse(curl_url(), &curl_url_cleanup);
    // libcurl's parser wants a C string: an address holding a NUL byte is no address.
    if (!adresse || texte.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string copie(texte);
    // The flag lets schemes libcurl cannot fetch parse too, leaving the choice of scheme to the
    // caller.
    if (curl_url_set(adresse.get(), CURLUPART_URL, copie.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    auto schema = partie(adresse.get(), CURLUPART_SCHEME, 0);
    if (!schema) return std::nullopt;
    auto hote = partie(adresse.get(), CURLUPART_HOST, CURLU_URLENCODE).value_or("");
    return AdresseWeb{minusculesASCII(*schema), std::move(hote)};
}

bool estAdresseHttps(std::string_view texte) {
    const auto adresse = analyseAdresseWeb(texte);
    return adresse && adresse->schema == "https" && !adresse->hote.empty();
}

} // namespace Auralin
