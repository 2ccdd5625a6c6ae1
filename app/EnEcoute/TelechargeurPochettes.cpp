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
    : session_(std::make_shared<AuralinPlateforme::SessionHttps>(std::move(reglages))) {}

std::optional<TelechargeurPochettes::Octets> TelechargeurPochettes::enCache(const std::string& url) {
    const auto trouvee = cache_.find(url);
    if (trouvee == cache_.end()) return std::nullopt;
    std::erase(ordre_, url);
    ordre_.push_back(url);
    return trouvee->second;
}

asio::awaitable<std::optional<TelechargeurPochettes::Octets>> TelechargeurPochettes::telecharge(std::string url) {
    if (auto octets = enCache(url)) co_return octets;
    if (!url.starts_with("https:")) co_return std::nullopt;
    auto octets = co_await recupere(url, session_);
    if (!octets) co_return std::nullopt;
    // An overlapping call for the same address may have stored it meanwhile: the last one to end wins.
    cache_[url] = *octets;
    std::erase(ordre_, url);
    ordre_.push_back(url);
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
