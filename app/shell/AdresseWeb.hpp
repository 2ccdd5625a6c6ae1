#pragma once
// A web address taken apart by libcurl's own parser (the one that will fetch it), so that what is checked
// is what is fetched.

#include <optional>
#include <string>
#include <string_view>

namespace Auralin {

struct AdresseWeb {
    std::string schema; // lower case
    std::string hote;   // percent-encoded form, as written (case kept)
};

// None when the text does not parse as an absolute address.
std::optional<AdresseWeb> analyseAdresseWeb(std::string_view texte);

// Scheme https (any case) and a host that is not empty.
bool estAdresseHttps(std::string_view texte);

} // namespace Auralin
