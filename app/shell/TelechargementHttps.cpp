/*
 * Downloads one HTTPS body into memory through a libcurl easy handle made for that call alone.
 * telechargeHttps sets the options, then curl_easy_perform blocks while recoit appends each chunk
 * to a Reception on the caller's stack. The outcome is then judged in order: size first, transport
 * next, HTTP status last. Each of these failures is thrown as an ErreurMiseAJour, so a returned
 * body is complete and came with status 200.
 */
#include "app/shell/TelechargementHttps.hpp"

#include "app/shell/ErreurMiseAJour.hpp"
#include "fondation/Nombres.hpp"

#include <curl/curl.h>

#include <memory>

namespace Auralin {

namespace {

// Shared between telechargeHttps and recoit through the write callback's context pointer;
// tropGrand records why recoit stopped the transfer.
struct Reception {
    std::vector<std::uint8_t> corps;
    std::size_t tailleMax;
    bool tropGrand = false;
};

// Returning anything other than the chunk's size makes libcurl abort with a write error. With a
// cap of 1000 and 900 bytes held, a chunk of 200 is refused whole, while one of 100 still fits.
std::size_t recoit(char* donnees, std::size_t taille, std::size_t nombre, void* contexte) {
    auto& reception = *static_cast<Reception*>(contexte);
    const std::size_t n = taille * nombre;
    // A body sent without Content-Length is only capped here.
    if (reception.corps.size() + n > reception.tailleMax) {
        reception.tropGrand = true;
        return 0;
    }
    reception.corps.insert(reception.corps.end(), donnees, donnees + n);
    return n;
}

void verifie(CURLcode code) {
    if (code != CURLE_OK) throw ErreurMiseAJour(curl_easy_strerror(code), "curl", code);
}

} // namespace

std::vector<std::uint8_t> telechargeHttps(const std::string& adresse, const OptionsTelechargement& options) {
    // A function-local static is initialised once even when several threads arrive together; a
    // failure is remembered, and every later call throws.
    static const bool initialise = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialise) throw ErreurMiseAJour("libcurl n'a pas pu démarrer", "curl", CURLE_FAILED_INIT);
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> requete(curl_easy_init(), &curl_easy_cleanup);
    if (!requete) throw ErreurMiseAJour("libcurl n'a pas pu démarrer", "curl", CURLE_FAILED_INIT);
    CURL* r = requete.get();
    Reception reception{{}, options.tailleMax};
    char detail[CURL_ERROR_SIZE] = "";
    verifie(curl_easy_setopt(r, CURLOPT_URL, adresse.c_str()));
    verifie(curl_easy_setopt(r, CURLOPT_PROTOCOLS_STR, "https"));
    verifie(curl_easy_setopt(r, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
    verifie(curl_easy_setopt(r, CURLOPT_FOLLOWLOCATION, 1L));
    verifie(curl_easy_setopt(r, CURLOPT_MAXREDIRS, 5L));
    verifie(curl_easy_setopt(r, CURLOPT_SSL_VERIFYPEER, 1L));
    verifie(curl_easy_setopt(r, CURLOPT_SSL_VERIFYHOST, 2L));
    // libcurl takes 0 as no limit here, but recoit still refuses the first byte when tailleMax is
    // 0.
    verifie(curl_easy_setopt(r, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.tailleMax)));
    verifie(curl_easy_setopt(r, CURLOPT_CONNECTTIMEOUT, 30L));
    // A server that stalls below 1 KB/s for a minute is given up on; a slow but moving download goes on.
    verifie(curl_easy_setopt(r, CURLOPT_LOW_SPEED_LIMIT, 1024L));
    verifie(curl_easy_setopt(r, CURLOPT_LOW_SPEED_TIME, 60L));
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    verifie(curl_easy_setopt(r, CURLOPT_NOSIGNAL, 1L));
    verifie(curl_easy_setopt(r, CURLOPT_WRITEFUNCTION, &recoit));
    verifie(curl_easy_setopt(r, CURLOPT_WRITEDATA, &reception));
    verifie(curl_easy_setopt(r, CURLOPT_ERRORBUFFER, detail));
    if (options.autorites) verifie(curl_easy_setopt(r, CURLOPT_CAINFO, options.autorites->c_str()));

    const CURLcode code = curl_easy_perform(r);
    // Tested before the general failure, since a stop by recoit comes back as a plain write error;
    // both ways of exceeding the cap thus give the same code.
    if (reception.tropGrand || code == CURLE_FILESIZE_EXCEEDED)
        throw ErreurMiseAJour("réponse trop grande (plus de " +
                                  texteEntier(static_cast<std::int64_t>(options.tailleMax)) + " octets)",
                              "curl", CURLE_FILESIZE_EXCEEDED);
    // The error buffer stays empty when libcurl has no details, hence the generic text.
    if (code != CURLE_OK)
        throw ErreurMiseAJour(*detail != '\0' ? detail : curl_easy_strerror(code), "curl", code);
    long statut = 0;
    verifie(curl_easy_getinfo(r, CURLINFO_RESPONSE_CODE, &statut));
    // Redirects have been followed by now, so this is the final answer's status; even another
    // success such as 204 is refused.
    if (statut != 200) throw ErreurMiseAJour("le serveur a répondu " + texteEntier(statut), "http", statut);
    return std::move(reception.corps);
}

} // namespace Auralin
