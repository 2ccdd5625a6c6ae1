#pragma once
// Numbers as text without the C locale: a desktop toolkit sets LC_NUMERIC from the environment, and a
// decimal comma in a protocol body or a log line would corrupt it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Auralin {

// The shortest text that reads back as the same double, in the style users of the protocol texts expect:
// "7999.0", "0.5", "1e-05", "1e+16", "nan", "inf", "-inf".
std::string texteDouble(double valeur);

// printf("%*.*f") without the locale: right-aligned in `largeur` characters, `decimales` after the point.
std::string texteFixe(double valeur, int largeur, int decimales);

// Decimal integer text and the strict reading of one (no sign for unsigned, no blanks, no trailing bytes).
std::string texteEntier(std::int64_t valeur);
std::optional<std::int64_t> entierDepuisTexte(std::string_view texte);
std::optional<double> doubleDepuisTexte(std::string_view texte);

} // namespace Auralin
