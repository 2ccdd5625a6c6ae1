#include "plateforme/SessionHttps.hpp"

#include "fondation/RepriseUnique.hpp"

#include <curl/curl.h>

#include <asio/this_coro.hpp>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace AuralinPlateforme {

namespace {

using Octets = std::vector<std::uint8_t>;
using Issue = std::optional<Octets>;

std::int64_t maintenant() { return Auralin::HorlogeContinue::now().time_since_epoch().count(); }

void initialiseCurl() {
    static std::once_flag fait;
    std::call_once(fait, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool statutReussi(long statut) { return statut >= 200 && statut <= 299; }

} // namespace

struct SessionHttps::Transfert {
    std::atomic<bool> abandonne{false};
    std::atomic<bool> fini{false};
    // When bytes last came, on the continuous clock.
    std::atomic<std::int64_t> derniereActivite{maintenant()};
    std::shared_ptr<Auralin::RepriseUnique<Issue>> reprise = std::make_shared<Auralin::RepriseUnique<Issue>>();

    // On the transfer's thread.
    CURL* curl = nullptr;
    std::size_t tailleMaximale = 0;
    Octets corps;
    bool premiersOctets = true;

    static std::size_t ecrit(char* octets, std::size_t, std::size_t nombre, void* moi) {
        auto& t = *static_cast<Transfert*>(moi);
        t.derniereActivite.store(maintenant());
        if (t.abandonne.load()) return 0;
        if (t.premiersOctets) {
            t.premiersOctets = false;
            long statut = 0;
            curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &statut);
            if (!statutReussi(statut)) return 0;
            curl_off_t annonce = -1;
            curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &annonce);
            if (annonce >= 1 && static_cast<std::uint64_t>(annonce) <= t.tailleMaximale)
                t.corps.reserve(static_cast<std::size_t>(annonce));
        }
        // A body without an announced length passes libcurl's own cap: the count decides here.
        if (nombre > t.tailleMaximale - t.corps.size()) return 0;
        t.corps.insert(t.corps.end(), octets, octets + nombre);
        return nombre;
    }

    static int progression(void* moi, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Transfert*>(moi)->abandonne.load() ? 1 : 0;
    }

    Issue execute(const std::string& url, const Reglages& reglages) {
        curl = curl_easy_init();
        if (!curl) return std::nullopt;
        tailleMaximale = reglages.tailleMaximale;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, reglages.redirectionsMaximales);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (reglages.autoriteDeTest) curl_easy_setopt(curl, CURLOPT_CAINFO, reglages.autoriteDeTest->c_str());
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(reglages.tailleMaximale));
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfert::ecrit);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfert::progression);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        const CURLcode resultat = curl_easy_perform(curl);
        long statut = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &statut);
        const char* schema = nullptr;
        curl_easy_getinfo(curl, CURLINFO_SCHEME, &schema);
        const bool https = schema && strcasecmp(schema, "https") == 0;
        curl_easy_cleanup(curl);
        curl = nullptr;
        if (resultat != CURLE_OK || !statutReussi(statut) || !https || corps.empty()) return std::nullopt;
        return std::move(corps);
    }
};

SessionHttps::SessionHttps(Reglages reglages) : reglages_(std::move(reglages)) { initialiseCurl(); }

SessionHttps::~SessionHttps() {
    std::lock_guard verrou(garde_);
    for (auto& [transfert, fil] : transferts_) {
        transfert->abandonne.store(true);
        fil.join();
    }
}

void SessionHttps::rangeLesFinis() {
    std::lock_guard verrou(garde_);
    std::erase_if(transferts_, [](auto& paire) {
        if (!paire.first->fini.load()) return false;
        paire.second.join();
        return true;
    });
}

asio::awaitable<std::optional<std::vector<std::uint8_t>>> SessionHttps::telecharge(std::string url) {
    rangeLesFinis();
    auto executeur = co_await asio::this_coro::executor;
    auto transfert = std::make_shared<Transfert>();
    {
        std::lock_guard verrou(garde_);
        transferts_.emplace_back(transfert, std::thread([transfert, url, reglages = reglages_] {
                                     transfert->reprise->reprend(transfert->execute(url, reglages));
                                     transfert->fini.store(true);
                                 }));
    }
    // The watch: the transfer is given up when no byte came for `delaiSansDonnees`, or at `delaiTotal`.
    const auto fin = Auralin::HorlogeContinue::now() + reglages_.delaiTotal;
    const auto sansDonnees = reglages_.delaiSansDonnees;
    auto minuterie = std::make_shared<Auralin::Minuterie>(executeur);
    struct Guet {
        std::shared_ptr<Transfert> transfert;
        std::shared_ptr<Auralin::Minuterie> minuterie;
        Auralin::Instant fin;
        Auralin::Duree sansDonnees;
        void operator()(std::error_code erreur) const {
            if (erreur) return;
            const auto activite = Auralin::Instant(Auralin::Duree(transfert->derniereActivite.load()));
            const auto echeance = std::min(fin, activite + sansDonnees);
            if (Auralin::HorlogeContinue::now() >= echeance) {
                transfert->reprise->reprend(std::nullopt);
                return;
            }
            minuterie->expires_at(echeance);
            minuterie->async_wait(*this);
        }
    };
    Guet guet{transfert, minuterie, fin, sansDonnees};
    guet(std::error_code());
    auto issue = co_await transfert->reprise->attends(std::nullopt);
    transfert->abandonne.store(true);
    minuterie->cancel();
    co_return issue;
}

} // namespace AuralinPlateforme
