#pragma once
// The sending statistics line of a room: the one text whose numbers follow the locale's conventions (digit
// grouping, percent sign), through ICU.

#include <cstdint>
#include <string>

namespace Auralin::Texte {

// "Packets: 12,345 · Resent: 0.25%" in the current locale, or "No packets sent yet" while none was sent. The
// rate is a fraction, shown with no decimals when exactly 0 and two otherwise.
std::string statistiques(std::int64_t paquetsEnvoyes, double tauxReemission);

} // namespace Auralin::Texte
