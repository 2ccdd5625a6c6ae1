#pragma once
// Sample values for previews: two capture failures and one volume-key adjustment.

#include "app/Etat/EchecCapture.hpp"
#include "app/Etat/ReglageTouches.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Auralin::Apercus {

// No audio cycle ever arrived: the user should check that the capture can work.
EchecCapture echecSansSon();
// The capture stopped on an unspecified hardware error (the status whose four bytes spell "what").
EchecCapture echecPanne();

// An adjustment of `noms`' rooms: a mute gives the mute key at level 0; otherwise the level limited to 0…1,
// at its maximum from 1 on. The first press, now.
ReglageTouches reglageTouches(ToucheVolume touche, double niveau, bool muet,
                              std::vector<std::optional<std::string>> noms);

} // namespace Auralin::Apercus
