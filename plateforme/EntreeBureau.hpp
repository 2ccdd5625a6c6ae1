#pragma once
// The few pieces of the Desktop Entry format that the login item needs: writing a program path into an
// `Exec=` value so that every reader gets it back as one argument, and reading a key of the main group.

#include <optional>
#include <string>
#include <string_view>

namespace AuralinPlateforme {

// `argument` as one quoted argument of an `Exec=` value, ready to write after "Exec=": in double quotes, with
// `"`, `` ` ``, `$` and `\` escaped by a backslash, `%` doubled (no field code can appear), then every
// backslash doubled once more by the string-value rule. None when the text holds a control character,
// which no value can carry on its one line.
std::optional<std::string> argumentExec(std::string_view argument);

// The raw value of `cle` in the [Desktop Entry] group of `contenu` (spaces around "=" dropped, localized
// variants such as Name[fr] not matched); none when absent.
std::optional<std::string> valeurEntree(std::string_view contenu, std::string_view cle);

} // namespace AuralinPlateforme
