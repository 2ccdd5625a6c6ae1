#pragma once
// The keyboard's three volume keys. The raw value is also the key's text in the log.

#include <cstdint>
#include <optional>
#include <string_view>

namespace Auralin {

enum class ToucheVolume { plus, moins, muet };

// "plus", "moins", "muet".
std::string_view texte(ToucheVolume touche) noexcept;
// Exactly one of the three raw values, else none.
std::optional<ToucheVolume> toucheVolumeDepuisTexte(std::string_view texte) noexcept;

// The key's bit in the mask of held keys: 1 shifted left by the key's code (0 sound up, 1 sound down,
// 7 mute), as the keyboard's media-key events number them.
constexpr std::uint64_t bitTouche(ToucheVolume touche) noexcept {
    switch (touche) {
    case ToucheVolume::plus:
        return 0x1;
    case ToucheVolume::moins:
        return 0x2;
    case ToucheVolume::muet:
        return 0x80;
    }
    return 0;
}

} // namespace Auralin
