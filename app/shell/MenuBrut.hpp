#pragma once
// A plain tray menu, with none of the panel. Without a state it is the fallback for when the sender could
// not start: the problem on a greyed first line, then Quit, and the tray icon dimmed for the whole run.
// Given the state, it offers the whole application as a menu: what plays with its transport commands, the
// permissions that are missing and the capture's status, one entry per room (on/off, and its volume), the
// source, the two start-up options, "Stop everything" and Quit; the icon is lit while a room is on.
//
// Only plain items: a slider in a tray menu is not carried over StatusNotifierItem, so a room's volume is a
// submenu of levels. The menu is rebuilt each time it is about to open, so it shows the state of that
// moment; its choices act through the state, and their outcome shows the next time it opens. Lives on the
// Qt thread, the main executor's.

#include "fondation/SuiviContinu.hpp"

#include <asio/any_io_executor.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenu;
class QSystemTrayIcon;

namespace Auralin {

class Etat;
struct Piece;

class MenuBrut {
public:
    // The levels a room's volume submenu offers.
    static constexpr double niveaux[] = {0.0, 0.1, 0.25, 0.5, 0.75, 1.0};

    // The fallback: `quitte` starts the program's orderly stop; it runs on the next turn of the event loop,
    // once the menu has closed.
    MenuBrut(std::optional<std::string> probleme, std::function<void()> quitte);
    // The state mode: the state's operations run as tasks on `principal`.
    MenuBrut(std::shared_ptr<Etat> etat, asio::any_io_executor principal, std::function<void()> quitte);
    ~MenuBrut();
    MenuBrut(const MenuBrut&) = delete;
    MenuBrut& operator=(const MenuBrut&) = delete;

    QMenu& menu() noexcept { return *menu_; }
    QSystemTrayIcon& element() noexcept { return *element_; }
    // The icon shows the sound playing on this computer (no room on), or no state at all.
    bool grise() const noexcept { return grise_; }

private:
    MenuBrut(std::shared_ptr<Etat> etat, std::optional<std::string> probleme, asio::any_io_executor principal,
             std::function<void()> quitte);

    void remplis();
    void remplisSecours();
    void remplisEtat();
    void ajoutePiece(QMenu& menu, const Piece& piece);
    void ajouteEnEcoute(QMenu& menu);
    void ajouteSources(QMenu& menu);
    void ajouteQuitter(QMenu& menu);
    void grise(bool oui);

    std::shared_ptr<Etat> etat_;
    std::optional<std::string> probleme_;
    asio::any_io_executor principal_;
    std::function<void()> quitte_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> element_;
    bool grise_ = true;
    SuiviContinu suivi_;
};

} // namespace Auralin
