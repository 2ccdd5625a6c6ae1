/*
 * Holds sixteen bytes that can be compared, hashed and printed, so that an identifier can key an
 * unordered container.
 */
#pragma once
// A random (version 4) UUID, written in upper case like the identifiers AirPlay devices exchange.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Auralin {

class Uuid {
public:
    static Uuid aleatoire();

    const std::array<std::uint8_t, 16>& octets() const noexcept { return octets_; }
    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
    std::string texte() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;

private:
    // Private, so a new value comes from `aleatoire` or from a copy.
    explicit Uuid(const std::array<std::uint8_t, 16>& octets) : octets_(octets) {}

    std::array<std::uint8_t, 16> octets_;
};

} // namespace Auralin

template <> struct std::hash<Auralin::Uuid> {
    // Hashes the same bytes that equality compares; the explicit length keeps zero bytes from
    // cutting the view short.
    std::size_t operator()(const Auralin::Uuid& uuid) const noexcept {
        const auto& o = uuid.octets();
        return std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(o.data()), o.size()));
    }
};
