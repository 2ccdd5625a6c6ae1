#pragma once
// The one rule for every text from outside that the panel and the menus show: a speaker's name (whatever a
// device of the LAN announces), what a player says it plays (title, artist), the names inside a sentence.
// Line breaks and tabs become spaces, and every other control character, bidirectional embedding, override or
// isolate becomes U+FFFD, so that such a text can neither break the layout nor reorder what is shown around
// it; the direction marks that right-to-left texts carry are kept.
// The views show the result as plain text (never rich text) and elide it when it is too long.

#include <QString>

#include <string>
#include <vector>

namespace Auralin {

QString texteAffiche(const QString& texte);
// The same for names that go into a sentence.
std::vector<std::string> textesAffiches(const std::vector<std::string>& noms);

} // namespace Auralin
