#pragma once
// A name from the network or from another program as a log line holds it: its hardware addresses masked, then
// whole up to 64 characters, else its first 64 and "… (<n> octets)", so that one hostile name (a speaker's, a
// file's) cannot fill the log. Masked before it is cut: an address cut in two is no longer one that the log's
// masking recognises, and its first octets would reach the log.

#include <string>
#include <string_view>

namespace AuralinAirPlay::Journal {

std::string nomBorne(std::string_view nom);

} // namespace AuralinAirPlay::Journal
