#pragma once
// A name from the network or from another program as a log line holds it: whole up to 64 characters, else its
// first 64 and "… (<n> octets)", so that one hostile name (a speaker's, a file's) cannot fill the log.

#include <string>
#include <string_view>

namespace AuralinAirPlay::Journal {

std::string nomBorne(std::string_view nom);

} // namespace AuralinAirPlay::Journal
