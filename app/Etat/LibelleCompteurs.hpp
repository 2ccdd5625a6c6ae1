#pragma once
// A capture's counters as the release lines of the log give them.

#include "app/CaptureApp/CompteursCapture.hpp"

#include <string>

namespace Auralin {

// "512 appels, 491520 images écrites, 0 perdues, plus long appel à ecrit 3.2 µs, niveau crête -6.0 dBFS";
// of the lost frames, why, by cause (those the sound server skipped, the silence the rooms got while the
// recording stopped coming, those the sender refused, those beyond a run's copy), and the frames set aside
// during a switch, each only when there are some; "niveau crête nul (que du silence)" when nothing but silence
// came.
std::string libelle(const CompteursCapture& compteurs);

} // namespace Auralin
