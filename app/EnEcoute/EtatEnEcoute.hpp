#pragma once
// The one published now-playing state: a source, or nothing playing. A new state is published only when it
// differs from the last one, so every field of the source takes part in what counts as a change.

#include "app/EnEcoute/SourceEnEcoute.hpp"

#include <optional>

namespace Auralin {

class EtatEnEcoute {
public:
    static EtatEnEcoute rienNeJoue() { return EtatEnEcoute(std::nullopt); }
    static EtatEnEcoute depuis(SourceEnEcoute source) { return EtatEnEcoute(std::move(source)); }

    // The source of a `source` state; none for `rienNeJoue`.
    const std::optional<SourceEnEcoute>& source() const noexcept { return source_; }

    friend bool operator==(const EtatEnEcoute&, const EtatEnEcoute&) = default;

private:
    explicit EtatEnEcoute(std::optional<SourceEnEcoute> source) : source_(std::move(source)) {}
    std::optional<SourceEnEcoute> source_;
};

} // namespace Auralin
