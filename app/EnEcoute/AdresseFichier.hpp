#pragma once
// The local path of a "file:" address, as players give their artwork ("file:///home/…/cover%20art.jpg").

#include <filesystem>
#include <optional>
#include <string_view>

namespace Auralin {

// The decoded absolute path of a "file://" address with no host or "localhost"; none for any other address,
// a relative path, a bad percent escape or a NUL, raw or encoded.
std::optional<std::filesystem::path> cheminDepuisAdresseFichier(std::string_view adresse);

} // namespace Auralin
