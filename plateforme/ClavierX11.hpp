#pragma once
// The keyboard's volume keys over X11: passive grabs of XF86AudioRaiseVolume, XF86AudioLowerVolume and
// XF86AudioMute on the root window, on a connection and a thread of their own.
//
// A grab cannot hand a key on once it has received it: the keys are held only while the owner wants them
// (`doitRetenir`, asked at least every 100 ms) and released otherwise, so that the desktop's own volume
// control gets them. They are grabbed with every combination of Shift, Control, Alt (Mod1), Super (Mod4),
// Caps Lock and Num Lock (Mod2), except those with Alt and without Shift: Alt alone stays with the desktop.
// XKB's detectable auto-repeat makes a held key repeat as presses without releases between them.

#include <array>
#include <atomic>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace AuralinPlateforme {

class ClavierX11 {
public:
    enum class Touche { hausseVolume, baisseVolume, coupeSon };

    struct Evenement {
        Touche touche = Touche::hausseVolume;
        bool relachee = false;
        // A press of a key already down.
        bool repetition = false;
        bool maj = false;
        bool alt = false;
    };

    struct Refus {
        enum class Cause {
            // No X11 display: none named, or it cannot be reached.
            sansAffichage,
            // Another client holds one of the keys (X answers BadAccess, and cannot say who).
            touchesTenues,
            // The connection to the display broke.
            connexionPerdue,
        };
        Cause cause = Cause::sansAffichage;
        std::string detail;
    };

    // Called on the key thread, which never waits for anything else; none of them may block.
    struct Rappels {
        std::function<void(const Evenement&)> surEvenement;
        std::function<bool()> doitRetenir;
        // The keys moved to other key codes (a new keyboard or layout): true to grab them again where they
        // are now, false to leave them.
        std::function<bool()> surChangementClavier;
        // The keys are given up for good; the thread ends after it.
        std::function<void(const Refus&)> surAbandon;
    };

    // Connects to the display named by DISPLAY and checks, by grabbing and releasing them at once, that no
    // other client holds the keys; then starts the key thread, which holds nothing until asked.
    static std::variant<std::unique_ptr<ClavierX11>, Refus> ouvre(Rappels rappels);

    // Whether the display named by DISPLAY accepts a client now: on Linux, what lets the keys be listened to
    // at all. Connects and disconnects at once.
    static bool affichageJoignable();

    ~ClavierX11();
    ClavierX11(const ClavierX11&) = delete;
    ClavierX11& operator=(const ClavierX11&) = delete;

    // Ends the thread, releases the keys and closes the connection. A second call does nothing.
    void arrete();

private:
    ClavierX11(xcb_connection_t* connexion, unsigned racine, Rappels rappels);

    void boucle();
    void traite(void* evenement);
    void litCodes();
    // Grabs every key in every combination; on a refusal, releases them and gives the key refused.
    std::optional<std::string> prends();
    using Codes = std::array<std::vector<unsigned>, 3>;
    void lache(const Codes& touches);
    void noteTouchesEnfoncees();
    std::optional<Touche> toucheDuCode(unsigned code) const;

    xcb_connection_t* connexion_;
    unsigned racine_;
    Rappels rappels_;
    _XCBKeySymbols* symboles_ = nullptr;
    // The key codes of each key, in the order of `Touche`.
    Codes codes_;
    // The first event number of the XKB extension, none without it.
    std::optional<unsigned> baseXkb_;
    bool tenues_ = false;
    // The owner let the keys go after a change of the keyboard: they are never grabbed again.
    bool delaissees_ = false;
    std::bitset<256> enfoncees_;
    int reveil_ = -1;
    std::atomic<bool> arret_{false};
    std::thread fil_;
};

} // namespace AuralinPlateforme
