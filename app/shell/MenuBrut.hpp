#pragma once
// A plain tray menu for when the sender could not start: the problem on a greyed first line, then Quit. The
// tray icon is dimmed for the whole run. The menu is rebuilt each time it is about to open.
//
// Its texts are the English keys of the program's texts ("Auralin: %@", "not ready", "Quit Auralin"), to be
// looked up through `Texte` once it exists.

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenu;
class QSystemTrayIcon;

namespace Auralin {

class MenuBrut {
public:
    // `quitte` starts the program's orderly stop; it runs on the next turn of the event loop, once the menu
    // has closed.
    MenuBrut(std::optional<std::string> probleme, std::function<void()> quitte);
    ~MenuBrut();
    MenuBrut(const MenuBrut&) = delete;
    MenuBrut& operator=(const MenuBrut&) = delete;

    QMenu& menu() noexcept { return *menu_; }
    QSystemTrayIcon& element() noexcept { return *element_; }

private:
    void remplis();

    std::optional<std::string> probleme_;
    std::function<void()> quitte_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> element_;
};

} // namespace Auralin
