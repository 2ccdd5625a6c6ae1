#pragma once
// Names that come from the network (a speaker's name is whatever a device of the LAN announces) as the panel
// shows them: line breaks and tabs become spaces, and every other control or bidirectional-override
// character becomes U+FFFD, so that a name can neither break the layout nor reorder the text around it.
// The views show the result as plain text (never rich text) and elide it when it is too long.

#include <QString>

#include <string>
#include <vector>

namespace Auralin {

QString nomAffiche(const QString& nom);
// The same for names that go into a sentence.
std::vector<std::string> nomsAffiches(const std::vector<std::string>& noms);

} // namespace Auralin
