#pragma once
// A DNS-SD service as the Bonjour layer reports it: where it is announced (enough to resolve it later), the
// port of its service record and its TXT record.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace AuralinPlateforme {

struct PointBonjour {
    std::string nom;
    std::string type;
    std::string domaine;

    friend bool operator==(const PointBonjour&, const PointBonjour&) = default;
};

// The TXT record's entries in their announced order, keys as announced; an entry without "=" has an empty
// value.
using EntreesTXT = std::vector<std::pair<std::string, std::string>>;

struct ServiceBonjour {
    PointBonjour point;
    std::uint16_t port = 0;
    EntreesTXT txt;

    friend bool operator==(const ServiceBonjour&, const ServiceBonjour&) = default;
};

} // namespace AuralinPlateforme
