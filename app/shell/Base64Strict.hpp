#pragma once
// Base64 read strictly, as a signing key or a signature must be: the standard alphabet, the input a whole
// number of four-character groups, "=" only as the padding of the last group, and nothing else (no blanks,
// no line breaks, no URL-safe letters). Unused bits of the last group must be zero, so that one byte sequence
// has exactly one accepted text.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Auralin {

std::optional<std::vector<std::uint8_t>> decodeBase64Strict(std::string_view texte);

} // namespace Auralin
