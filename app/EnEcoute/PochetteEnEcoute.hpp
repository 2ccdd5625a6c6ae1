#pragma once
// A track's artwork: the encoded image exactly as received (never decoded here), its address, or both.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Auralin {

class PochetteEnEcoute {
public:
    using Octets = std::vector<std::uint8_t>;

    PochetteEnEcoute(std::optional<Octets> donnees, std::optional<std::string> url)
        : donnees_(donnees ? std::make_shared<const Octets>(std::move(*donnees)) : nullptr),
          url_(std::move(url)) {}

    // Null when there are no bytes. Shared: an image of up to 8 MiB is copied with every state.
    const Octets* donnees() const noexcept { return donnees_.get(); }
    const std::optional<std::string>& url() const noexcept { return url_; }

    // The same address with and without bytes makes two different values.
    friend bool operator==(const PochetteEnEcoute& a, const PochetteEnEcoute& b) {
        const bool memesOctets = a.donnees_ && b.donnees_ ? *a.donnees_ == *b.donnees_ : a.donnees_ == b.donnees_;
        return memesOctets && a.url_ == b.url_;
    }

private:
    std::shared_ptr<const Octets> donnees_;
    std::optional<std::string> url_;
};

} // namespace Auralin
