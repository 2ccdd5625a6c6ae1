#pragma once
// Comparing and folding texts as people read them, through ICU; never byte by byte.

#include <string>
#include <string_view>

namespace AuralinPlateforme {

// The order of a file manager, in the user's locale: letter case and character width ignored, runs of
// digits compared by their value ("Salon 2" before "Salon 10"), accents counted. Names that differ only in
// case or width still get a fixed order, so only identical texts compare equal. Negative, zero or positive.
int compareNaturellement(std::string_view a, std::string_view b);

// The same order without that fixed order of last resort: names that differ only in case or width compare
// equal, so that a stable sort keeps them as they were given.
int compareNaturellementSansDepartage(std::string_view a, std::string_view b);

// Equal once letter case and diacritics are set aside, whatever the locale ("Cafe" and "CAFÉ"); nothing
// else is relaxed.
bool egauxSansCasseNiAccents(std::string_view a, std::string_view b);

// The text in upper case by Unicode's rules ("ß" gives "SS"), independent of the locale.
std::string enMajuscules(std::string_view texte);

} // namespace AuralinPlateforme
