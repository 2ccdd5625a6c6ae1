#pragma once
// How the captured source is chosen: following whichever followed app plays, or imposed by the user.

#include "app/Etat/SourceCapture.hpp"

#include <optional>

namespace Auralin {

class ModeSource {
public:
    static ModeSource automatique() noexcept { return ModeSource(std::nullopt); }
    // The automatic choice then leaves the source alone.
    static ModeSource forcee(SourceCapture source) noexcept { return ModeSource(source); }

    bool estAutomatique() const noexcept { return !forcee_; }
    // The imposed source; none for the automatic choice.
    const std::optional<SourceCapture>& sourceForcee() const noexcept { return forcee_; }

    friend bool operator==(const ModeSource&, const ModeSource&) = default;

private:
    explicit ModeSource(std::optional<SourceCapture> forcee) noexcept : forcee_(forcee) {}

    std::optional<SourceCapture> forcee_;
};

} // namespace Auralin
