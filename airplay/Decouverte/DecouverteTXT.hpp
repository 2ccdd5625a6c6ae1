#pragma once
// Reading the numbers that devices announce in their TXT records. Every reader is total: a value that does
// not read gives nothing (or is skipped in a list), never an error, since any host on the network writes
// these texts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AuralinAirPlay::DecouverteTXT {

// An unsigned 64-bit hexadecimal number, spaces and tabs around it ignored, "0x" or "0X" in front allowed,
// a sign allowed ("-0" reads as 0; a minus before anything else does not read).
std::optional<std::uint64_t> hexadecimal(const std::optional<std::string>& valeur);

// The signed 64-bit decimal numbers of a comma-separated list, in their order, duplicates kept; empty and
// unreadable pieces are skipped.
std::vector<std::int64_t> entiers(const std::optional<std::string>& valeur);

// A feature word: one hexadecimal number, or "low,high" where each half is a hexadecimal number of at most
// 32 bits.
std::optional<std::uint64_t> features(const std::optional<std::string>& valeur);

} // namespace AuralinAirPlay::DecouverteTXT
