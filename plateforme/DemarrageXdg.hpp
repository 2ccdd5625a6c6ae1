#pragma once
// The login item of a Linux desktop: the XDG autostart entry $XDG_CONFIG_HOME/autostart/auralin.desktop,
// marked as ours by a key of our own.
//
// The desktop runs the entry of that name found first in the user's folder, then in the system's
// ($XDG_CONFIG_DIRS, /etc/xdg by default); an entry switched off by the desktop's startup settings
// (Hidden=true, X-GNOME-Autostart-enabled=false) runs nothing. The status says what the desktop will do:
// an entry of ours that is on, or a system-wide entry that nothing hides, opens the program at login. A
// user entry that is not ours is never changed: it counts as not registered and registering is refused.
// Unregistering removes our entry, or, when a system-wide one exists, which a removal would bring back,
// writes ours with Hidden=true.

#include "plateforme/ElementDemarrage.hpp"

#include <filesystem>

namespace AuralinPlateforme {

class DemarrageXdg final : public ElementDemarrage {
public:
    // `programme`: the absolute path that the desktop runs at login.
    explicit DemarrageXdg(std::filesystem::path programme);
    // The running program's own path (empty when the system cannot say).
    static std::filesystem::path programmeCourant();

    StatutDemarrage statut() const override;
    void inscris() override;
    void retire() override;

private:
    void ecris(bool cachee) const;

    std::filesystem::path programme_;
};

} // namespace AuralinPlateforme
