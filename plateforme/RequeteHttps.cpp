/*
 * Performs one blocking HTTPS download through libcurl and gives either the whole body, held in
 * memory, or a typed failure. `requeteHttps` configures the handle, then libcurl calls back into a
 * `Transfert` on its stack: `ecrit` gathers the body and `progression` lets the caller give up. A
 * callback can only stop the transfer, so it leaves a flag saying why. These flags are looked at
 * before libcurl's result, which would tell only of a refused write or an aborted callback.
 */
#include "plateforme/RequeteHttps.hpp"

#include "fondation/Nombres.hpp"

#include <curl/curl.h>

#include <strings.h>

#include <memory>
#include <mutex>

namespace AuralinPlateforme {

namespace {

using Octets = std::vector<std::uint8_t>;

bool statutReussi(long statut) { return statut >= 200 && statut <= 299; }

struct Transfert {
    CURL* curl;
    const OptionsRequeteHttps& options;
    Octets corps;
    bool premiersOctets = true;
    bool tropGrand = false;
    bool abandonne = false;

    static std::size_t ecrit(char* octets, std::size_t, std::size_t nombre, void* moi) {
        auto& t = *static_cast<Transfert*>(moi);
        if (t.options.surDonnees) t.options.surDonnees();
        if (t.options.abandonne && t.options.abandonne()) {
            t.abandonne = true;
            // Taking fewer bytes than offered makes libcurl stop with CURLE_WRITE_ERROR; the flag
            // tells this stop from the others.
            return 0;
        }
        if (t.premiersOctets) {
            t.premiersOctets = false;
            long statut = 0;
            curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &statut);
            // An error page is not read: the status says it all.
            if (!statutReussi(statut)) return 0;
            curl_off_t annonce = -1;
            curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &annonce);
            // The length is -1 when the server announces none, hence the test before the unsigned
            // cast. It only sizes the reservation.
            if (annonce >= 1 && static_cast<std::uint64_t>(annonce) <= t.options.tailleMaximale)
                t.corps.reserve(static_cast<std::size_t>(annonce));
        }
        // A body without an announced length passes libcurl's own cap: the count decides here.
        if (nombre > t.options.tailleMaximale - t.corps.size()) {
            t.tropGrand = true;
            return 0;
        }
        t.corps.insert(t.corps.end(), octets, octets + nombre);
        return nombre;
    }

    // libcurl also calls this while no data arrives, so a stalled transfer can still be abandoned.
    static int progression(void* moi, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto& t = *static_cast<Transfert*>(moi);
        if (t.options.abandonne && t.options.abandonne()) {
            t.abandonne = true;
            return 1;
        }
        return 0;
    }
};

ReponseHttps echec(EchecHttps::Genre genre, long code, std::string description) {
    return {std::nullopt, EchecHttps{genre, code, std::move(description)}};
}

} // namespace

ReponseHttps requeteHttps(const std::string& url, const OptionsRequeteHttps& options) {
    static std::once_flag initialisation;
    std::call_once(initialisation, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> requete(curl_easy_init(), &curl_easy_cleanup);
    if (!requete) return echec(EchecHttps::Genre::transfert, CURLE_FAILED_INIT, "libcurl n'a pas pu démarrer");
    CURL* curl = requete.get();
    Transfert transfert{curl, options, {}};
    char detail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.redirectionsMaximales);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (options.autoriteDeTest) curl_easy_setopt(curl, CURLOPT_CAINFO, options.autoriteDeTest->c_str());
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.tailleMaximale));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // There is no limit on the total time: only a transfer staying under 1024 bytes per second for
    // 60 s is ended, so a long download that advances goes on.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1024L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfert::ecrit);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfert);
    // Without this, libcurl never calls `progression`.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfert::progression);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfert);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);

    const CURLcode resultat = curl_easy_perform(curl);
    long statut = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &statut);
    const char* schema = nullptr;
    curl_easy_getinfo(curl, CURLINFO_SCHEME, &schema);
    if (transfert.abandonne) return echec(EchecHttps::Genre::abandonne, 0, "téléchargement abandonné");
    // Two paths lead here: libcurl refuses an announced length above the cap, or `ecrit` counts
    // past it.
    if (transfert.tropGrand || resultat == CURLE_FILESIZE_EXCEEDED)
        return echec(EchecHttps::Genre::tropGrand, CURLE_FILESIZE_EXCEEDED,
                     "réponse trop grande (plus de " +
                         Auralin::texteEntier(static_cast<std::int64_t>(options.tailleMaximale)) + " octets)");
    // A write refused by the callback is an error status seen at the first bytes.
    if (resultat != CURLE_OK && resultat != CURLE_WRITE_ERROR)
        return echec(EchecHttps::Genre::transfert, resultat, *detail != '\0' ? detail : curl_easy_strerror(resultat));
    // Tested before the remaining write error: a 404 with a body makes `ecrit` return 0, which
    // gives CURLE_WRITE_ERROR, and is reported here as status 404. A write error under a 2xx
    // status falls to the next test.
    if (!statutReussi(statut))
        return echec(EchecHttps::Genre::statut, statut, "le serveur a répondu " + Auralin::texteEntier(statut));
    if (resultat != CURLE_OK)
        return echec(EchecHttps::Genre::transfert, resultat, *detail != '\0' ? detail : curl_easy_strerror(resultat));
    // The protocol options already refuse any other scheme; the answer's own is checked all the same.
    if (schema == nullptr || strcasecmp(schema, "https") != 0)
        return echec(EchecHttps::Genre::transfert, CURLE_UNSUPPORTED_PROTOCOL, "réponse hors https");
    // A success without a body, such as a 204, counts as a failure too.
    if (transfert.corps.empty()) return echec(EchecHttps::Genre::vide, statut, "réponse vide");
    return {std::move(transfert.corps), std::nullopt};
}

} // namespace AuralinPlateforme
