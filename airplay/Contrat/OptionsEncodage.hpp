#pragma once
// Choices of the JSON encoding of the contract types.

namespace AuralinAirPlay {

struct OptionsEncodage {
    // Speaker identifiers written abridged, for JSON meant to be read by people (a log, a report); whatever
    // the program stores keeps them whole.
    bool masqueIdentifiants = false;
};

} // namespace AuralinAirPlay
