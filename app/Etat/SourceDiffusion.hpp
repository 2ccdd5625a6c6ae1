#pragma once
// The followed source as the broadcast coordinator needs it: the label the log names it by (which also tells
// two sources apart: an app's identifier, or "processus " and a pid) and which audio processes are its own.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace Auralin {

class SourceDiffusion {
public:
    using Correspondance = std::function<bool(std::int32_t pid, std::string_view bundle)>;

    SourceDiffusion(std::string libelle, Correspondance correspondance)
        : libelle_(std::move(libelle)), correspondance_(std::move(correspondance)) {}

    const std::string& libelle() const noexcept { return libelle_; }
    // Whether the audio process `pid`, identified by `bundle`, is part of the source.
    bool correspond(std::int32_t pid, std::string_view bundle) const { return correspondance_(pid, bundle); }

    friend bool operator==(const SourceDiffusion& a, const SourceDiffusion& b) { return a.libelle_ == b.libelle_; }

private:
    std::string libelle_;
    Correspondance correspondance_;
};

} // namespace Auralin
