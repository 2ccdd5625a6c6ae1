#pragma once
// Another X11 client, standing for the desktop beside the code under test: it grabs keys on the root
// window as a desktop's volume control does, receives what it grabbed, and can move a key to another key
// code as a keyboard change does.

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace AuralinTests {

class BureauX11 {
public:
    explicit BureauX11(const std::string& affichage) : connexion_(xcb_connect(affichage.c_str(), nullptr)) {
        if (xcb_connection_has_error(connexion_))
            throw std::runtime_error("affichage " + affichage + " injoignable");
        racine_ = xcb_setup_roots_iterator(xcb_get_setup(connexion_)).data->root;
    }
    ~BureauX11() { xcb_disconnect(connexion_); }
    BureauX11(const BureauX11&) = delete;
    BureauX11& operator=(const BureauX11&) = delete;

    // Grabs the key code with exactly these modifiers; false when X refuses (another client holds it).
    bool prends(std::uint8_t code, std::uint16_t modificateurs) {
        const auto cookie = xcb_grab_key_checked(connexion_, 1, racine_, modificateurs, code,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> erreur(
            xcb_request_check(connexion_, cookie), &std::free);
        return erreur == nullptr;
    }

    void lache(std::uint8_t code) {
        xcb_ungrab_key(connexion_, code, racine_, XCB_MOD_MASK_ANY);
        xcb_flush(connexion_);
    }

    // Tries to grab until X grants it, for at most `delai`.
    bool prendsDesQueLibre(std::uint8_t code, std::uint16_t modificateurs, std::chrono::milliseconds delai) {
        const auto fin = std::chrono::steady_clock::now() + delai;
        do {
            if (prends(code, modificateurs)) return true;
            ::poll(nullptr, 0, 50);
        } while (std::chrono::steady_clock::now() < fin);
        return false;
    }

    // The key code of the next key press it receives within `delai`.
    std::optional<std::uint8_t> appui(std::chrono::milliseconds delai) {
        const auto fin = std::chrono::steady_clock::now() + delai;
        for (;;) {
            while (auto* brut = xcb_poll_for_event(connexion_)) {
                std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> evenement(brut, &std::free);
                if ((evenement->response_type & 0x7F) == XCB_KEY_PRESS)
                    return reinterpret_cast<xcb_key_press_event_t*>(brut)->detail;
            }
            const auto reste =
                std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
            if (reste.count() <= 0) return std::nullopt;
            pollfd attente{xcb_get_file_descriptor(connexion_), POLLIN, 0};
            ::poll(&attente, 1, static_cast<int>(reste.count()));
        }
    }

    // Gives the key code this one symbol, in every column of the mapping.
    void remappe(std::uint8_t code, std::uint32_t keysym) {
        const auto* setup = xcb_get_setup(connexion_);
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> table(
            xcb_get_keyboard_mapping_reply(
                connexion_, xcb_get_keyboard_mapping(connexion_, setup->min_keycode, 1), nullptr),
            &std::free);
        const std::uint8_t colonnes = table ? table->keysyms_per_keycode : 1;
        std::uint32_t symboles[16];
        for (std::uint8_t i = 0; i < colonnes && i < 16; ++i)
            symboles[i] = keysym;
        std::free(xcb_request_check(
            connexion_, xcb_change_keyboard_mapping_checked(connexion_, 1, code, colonnes, symboles)));
    }

private:
    xcb_connection_t* connexion_;
    xcb_window_t racine_ = 0;
};

} // namespace AuralinTests
