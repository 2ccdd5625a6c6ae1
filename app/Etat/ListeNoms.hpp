#pragma once
// Room names as the log lists them: "« Cuisine », « Salon »".

#include <string>
#include <vector>

namespace Auralin {

// In the order given.
std::string listeNoms(const std::vector<std::string>& noms);

// In plain ascending order of their bytes, whatever the user's language, so that the same rooms always read
// the same.
std::string listeNomsTriee(std::vector<std::string> noms);

} // namespace Auralin
