#pragma once
// What the application captures the sound of: the processes of one followed app, or one process whatever it
// is.

#include "app/Etat/AppSuivie.hpp"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Auralin {

class SourceCapture {
public:
    enum class Cas : std::uint8_t { app, processus };

    static SourceCapture app(AppSuivie app) noexcept { return SourceCapture(Cas::app, app, 0); }
    static SourceCapture processus(pid_t pid) noexcept { return SourceCapture(Cas::processus, {}, pid); }

    Cas cas() const noexcept { return cas_; }
    // Present for app only.
    std::optional<AppSuivie> appSuivie() const noexcept;
    // Present for processus only.
    std::optional<pid_t> pid() const noexcept;

    // Whether the audio process (`pid`, identified by `bundleProcessus`) is part of this source: the same
    // process id for a process, a process the app owns for an app.
    bool correspond(pid_t pid, std::string_view bundleProcessus) const noexcept;

    // How the log names it: the app's stored key, or "processus " and the id in decimal.
    std::string libelle() const;

    friend bool operator==(const SourceCapture&, const SourceCapture&) = default;
    std::size_t hache() const noexcept;

private:
    SourceCapture(Cas cas, AppSuivie app, pid_t pid) noexcept : cas_(cas), app_(app), pid_(pid) {}

    Cas cas_;
    // Each holds its zero value outside its case, so that the default equality compares only the payload.
    AppSuivie app_;
    pid_t pid_;
};

// The app of an app source; none for a process or for no source.
std::optional<AppSuivie> appSuivieDe(const std::optional<SourceCapture>& source) noexcept;

} // namespace Auralin

template <> struct std::hash<Auralin::SourceCapture> {
    std::size_t operator()(const Auralin::SourceCapture& source) const noexcept { return source.hache(); }
};
