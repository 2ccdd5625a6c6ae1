/*
 * Turns artwork addresses into bytes through a small cache. `telecharge` asks `enCache` first,
 * then awaits the stored download function and records a success in both `cache_` and `ordre_`.
 * The two must name the same addresses, each once in `ordre_`, because eviction picks its victim
 * from one and erases it from the other.
 */
#include "app/EnEcoute/TelechargeurPochettes.hpp"

#include <algorithm>

namespace Auralin {

AuralinPlateforme::SessionHttps::Reglages TelechargeurPochettes::reglagesSession() {
    AuralinPlateforme::SessionHttps::Reglages reglages;
    reglages.delaiSansDonnees = std::chrono::seconds(5);
    reglages.delaiTotal = std::chrono::seconds(10);
    reglages.tailleMaximale = tailleMaximale;
    return reglages;
}

TelechargeurPochettes::TelechargeurPochettes(AuralinPlateforme::SessionHttps::Reglages reglages)
    : recuperation_([session = AuralinPlateforme::SessionHttps::ouvre(std::move(reglages))](std::string url) {
          // The session goes by value into a static coroutine, whose frame then holds its own
          // reference instead of reading the lambda's capture.
          return recupere(std::move(url), session);
      }) {}

TelechargeurPochettes::TelechargeurPochettes(Recuperation recuperation) : recuperation_(std::move(recuperation)) {}

std::optional<TelechargeurPochettes::Octets> TelechargeurPochettes::enCache(const std::string& url) {
    const auto trouvee = cache_.find(url);
    if (trouvee == cache_.end()) return std::nullopt;
    // Without this erase the address would stand twice in the order, and evicting the older
    // mention would drop bytes just used.
    std::erase(ordre_, url);
    ordre_.push_back(url);
    return trouvee->second;
}

asio::awaitable<std::optional<TelechargeurPochettes::Octets>> TelechargeurPochettes::telecharge(std::string url) {
    if (auto octets = enCache(url)) co_return octets;
    if (!url.starts_with("https:")) co_return std::nullopt;
    // A copy: the download keeps what it needs even if the downloader goes meanwhile.
    auto recuperation = recuperation_;
    auto octets = co_await recuperation(url);
    if (!octets) co_return std::nullopt;
    // An overlapping call for the same address may have stored it meanwhile: the last one to end wins.
    cache_[url] = *octets;
    std::erase(ordre_, url);
    ordre_.push_back(url);
    // With six addresses held, a seventh makes the size 7, so the front one leaves both
    // containers.
    while (ordre_.size() > capacite) {
        cache_.erase(ordre_.front());
        ordre_.pop_front();
    }
    co_return octets;
}

asio::awaitable<std::optional<TelechargeurPochettes::Octets>>
TelechargeurPochettes::recupere(std::string url, std::shared_ptr<AuralinPlateforme::SessionHttps> session) {
    co_return co_await session->telecharge(std::move(url));
}

} // namespace Auralin
