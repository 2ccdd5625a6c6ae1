#pragma once
// The summary of the last capture released: what it captured, why it stopped, its counters read after the
// stop, and the frames lost before the stop began.

#include "app/CaptureApp/CompteursCapture.hpp"

#include <cstdint>
#include <string>

namespace Auralin {

struct BilanCapture {
    std::string cible;
    std::string raison;
    CompteursCapture compteurs;
    std::int64_t perduesAvantArret = 0;

    friend bool operator==(const BilanCapture&, const BilanCapture&) = default;
};

} // namespace Auralin
