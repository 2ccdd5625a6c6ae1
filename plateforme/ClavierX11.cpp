/*
 * Holds the volume keys through X11 grabs and reports their presses and releases to the owner's
 * callbacks. `ouvre` connects, tries the grabs once on the caller's thread, then starts `boucle`,
 * which from then on does the X traffic alone. Each turn of the loop empties the event queue
 * through `traite`, brings the grabs in line with what the owner wants, then sleeps until an
 * event, a stop or the end of the period. `arrete` joins that thread before it frees what the
 * thread uses. `codes_` must match the grabs in force, since both releasing them and recognising a
 * key rely on it.
 */
#include "plateforme/ClavierX11.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a structure field `explicit`, a C++ keyword (clang warns of the macro that renames it).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

#include <cstdlib>
#include <memory>

namespace AuralinPlateforme {

namespace {

struct Symbole {
    ClavierX11::Touche touche;
    xcb_keysym_t keysym;
    const char* nom;
};
// `codes_` is indexed by the value of `touche`, not by the row here; a new key also needs a larger
// `Codes`.
constexpr Symbole symboles[] = {
    {ClavierX11::Touche::hausseVolume, 0x1008FF13, "XF86AudioRaiseVolume"},
    {ClavierX11::Touche::baisseVolume, 0x1008FF11, "XF86AudioLowerVolume"},
    {ClavierX11::Touche::coupeSon, 0x1008FF12, "XF86AudioMute"},
};

// Nothing wakes the thread when the answer of `doitRetenir` changes, so this bounds the delay. It
// also bounds the wait of an event that xcb queued while reading a reply, which the descriptor no
// longer shows.
constexpr auto periodeMaxMs = 100;
constexpr std::uint8_t erreurBadAccess = 10;

// Every combination of Shift, Caps Lock, Control, Alt, Num Lock and Super, but Alt without Shift.
std::vector<std::uint16_t> combinaisons() {
    constexpr std::uint16_t bits[] = {XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_CONTROL,
                                      XCB_MOD_MASK_1,     XCB_MOD_MASK_2,    XCB_MOD_MASK_4};
    std::vector<std::uint16_t> resultat;
    // Each value of `choix` is one subset of the six bits: 9 (bits 0 and 3) is Shift with Alt and
    // is kept, 8 is Alt alone and is skipped. Of the 64 subsets, 16 have Alt without Shift, which
    // leaves 48 masks.
    for (unsigned choix = 0; choix < 1u << std::size(bits); ++choix) {
        std::uint16_t masque = 0;
        for (unsigned i = 0; i < std::size(bits); ++i)
            if (choix >> i & 1) masque |= bits[i];
        if ((masque & XCB_MOD_MASK_1) && !(masque & XCB_MOD_MASK_SHIFT)) continue;
        resultat.push_back(masque);
    }
    return resultat;
}

// xcb allocates replies and errors with malloc and leaves them to the caller to free.
template <typename T> using Reponse = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

std::variant<std::unique_ptr<ClavierX11>, ClavierX11::Refus> ClavierX11::ouvre(Rappels rappels) {
    const char* affichage = std::getenv("DISPLAY");
    if (affichage == nullptr || *affichage == '\0') {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        return Refus{Refus::Cause::sansAffichage, wayland != nullptr && *wayland != '\0'
                                                      ? "session Wayland sans affichage X11 (DISPLAY vide)"
                                                      : "aucun affichage X11 (DISPLAY vide)"};
    }
    int ecran = 0;
    // xcb_connect gives a connection object even when it fails, so the error is asked for
    // separately and the object must still be released.
    xcb_connection_t* connexion = xcb_connect(affichage, &ecran);
    if (xcb_connection_has_error(connexion)) {
        xcb_disconnect(connexion);
        return Refus{Refus::Cause::sansAffichage,
                     std::string("affichage X11 « ") + affichage + " » injoignable"};
    }
    auto racines = xcb_setup_roots_iterator(xcb_get_setup(connexion));
    // The screens come as a list to walk: ":0.1" sets `ecran` to 1, one step on. If the list runs
    // out first, `rem` reaches 0 and the display is refused.
    for (int i = 0; i < ecran && racines.rem > 0; ++i)
        xcb_screen_next(&racines);
    if (racines.rem <= 0) {
        xcb_disconnect(connexion);
        return Refus{Refus::Cause::sansAffichage,
                     std::string("affichage X11 « ") + affichage + " » sans cet écran"};
    }
    // From here the object owns the connection, so an early return closes it through the
    // destructor.
    std::unique_ptr<ClavierX11> clavier(new ClavierX11(connexion, racines.data->root, std::move(rappels)));
    if (auto tenue = clavier->prends()) return Refus{Refus::Cause::touchesTenues, *tenue};
    clavier->lache(clavier->codes_);
    // Started last, once the trial grabs are released, so `tenues_` starts out true to the facts.
    // The raw pointer stays valid because the destructor joins the thread. Callbacks may run
    // before `ouvre` has returned.
    clavier->fil_ = std::thread([brut = clavier.get()] { brut->boucle(); });
    return clavier;
}

// Neither the screen number nor the keys are checked, so `ouvre` can still refuse after a true.
bool ClavierX11::affichageJoignable() {
    const char* affichage = std::getenv("DISPLAY");
    if (affichage == nullptr || *affichage == '\0') return false;
    xcb_connection_t* connexion = xcb_connect(affichage, nullptr);
    const bool joignable = xcb_connection_has_error(connexion) == 0;
    xcb_disconnect(connexion);
    return joignable;
}

ClavierX11::ClavierX11(xcb_connection_t* connexion, unsigned racine, Rappels rappels)
    : connexion_(connexion), racine_(racine), rappels_(std::move(rappels)),
      reveil_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Repeats as presses of a key already down, and word of every change of the keyboard's mapping.
    const Reponse<xcb_xkb_use_extension_reply_t> xkb(
        xcb_xkb_use_extension_reply(connexion_, xcb_xkb_use_extension(connexion_, 1, 0), nullptr),
        &std::free);
    // Without XKB `baseXkb_` stays empty, and `traite` watches the core mapping event instead.
    if (xkb && xkb->supported) {
        baseXkb_ = xcb_get_extension_data(connexion_, &xcb_xkb_id)->first_event;
        // `traite` tells a repeat by the key's bit still being set; a release before each repeat
        // would clear it and make every repeat look like a first press.
        constexpr std::uint32_t repetition = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        std::free(xcb_xkb_per_client_flags_reply(
            connexion_,
            xcb_xkb_per_client_flags(connexion_, XCB_XKB_ID_USE_CORE_KBD, repetition, repetition, 0, 0, 0),
            nullptr));
        constexpr std::uint16_t evenements =
            XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        constexpr std::uint16_t parties = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS;
        xcb_xkb_select_events(connexion_, XCB_XKB_ID_USE_CORE_KBD, evenements, 0, evenements, parties,
                              parties, nullptr);
    }
    litCodes();
}

ClavierX11::~ClavierX11() {
    arrete();
}

// Must not be called from a callback: the key thread would be joining itself. A null `connexion_`
// marks the work as done.
void ClavierX11::arrete() {
    if (connexion_ == nullptr) return;
    // Set before the wake-up, so that the woken thread finds it.
    arret_.store(true);
    const std::uint64_t un = 1;
    if (::write(reveil_, &un, sizeof un) < 0) {
        // Without the wake-up the thread still sees the stop at the end of its period.
    }
    // Needed even when the thread has already ended by itself after `surAbandon`.
    if (fil_.joinable()) fil_.join();
    if (symboles_ != nullptr) xcb_key_symbols_free(symboles_);
    symboles_ = nullptr;
    // Closing the connection also ends every grab the thread might still hold.
    xcb_disconnect(connexion_);
    connexion_ = nullptr;
    ::close(reveil_);
}

void ClavierX11::litCodes() {
    // The table of symbols is read afresh: the mapping may have changed since it was read.
    if (symboles_ != nullptr) xcb_key_symbols_free(symboles_);
    symboles_ = xcb_key_symbols_alloc(connexion_);
    // One symbol may sit on several key codes. A symbol the keyboard lacks gets an empty list:
    // nothing is grabbed for it, and that is no refusal.
    for (const auto& symbole : symboles) {
        auto& codes = codes_[static_cast<int>(symbole.touche)];
        codes.clear();
        const Reponse<xcb_keycode_t> trouves(xcb_key_symbols_get_keycode(symboles_, symbole.keysym),
                                             &std::free);
        for (auto* code = trouves.get(); code != nullptr && *code != XCB_NO_SYMBOL; ++code)
            codes.push_back(*code);
    }
}

std::optional<std::string> ClavierX11::prends() {
    struct Demande {
        xcb_void_cookie_t cookie;
        const char* nom;
    };
    // All the requests are sent before any answer is awaited, as a round trip for each would be
    // slow: three keys with one code each already make 144 grabs.
    std::vector<Demande> demandes;
    const auto masques = combinaisons();
    for (const auto& symbole : symboles)
        for (const auto code : codes_[static_cast<int>(symbole.touche)])
            for (const auto masque : masques)
                demandes.push_back(
                    {xcb_grab_key_checked(connexion_, 1, racine_, masque, static_cast<xcb_keycode_t>(code),
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                     symbole.nom});
    std::optional<std::string> refus;
    // Every cookie is checked even after a refusal, so that no error is left behind in xcb; the
    // first one names the key.
    for (const auto& demande : demandes) {
        const Reponse<xcb_generic_error_t> erreur(xcb_request_check(connexion_, demande.cookie), &std::free);
        if (erreur && !refus)
            refus = std::string(demande.nom) +
                    (erreur->error_code == erreurBadAccess
                         ? " déjà pris par un autre programme"
                         : " refusé (erreur X " + std::to_string(erreur->error_code) + ")");
    }
    // Some grabs may have succeeded; keeping them would take a key from the desktop in some
    // combinations only.
    if (refus) lache(codes_);
    return refus;
}

// The codes are a parameter because, after a mapping change, the grabs to release are on the
// former codes, not those in `codes_`.
void ClavierX11::lache(const Codes& touches) {
    for (const auto& codes : touches)
        for (const auto code : codes)
            xcb_ungrab_key(connexion_, static_cast<xcb_keycode_t>(code), racine_, XCB_MOD_MASK_ANY);
    // A round trip: once it returns the server has released them, and the desktop can grab them at once.
    std::free(xcb_get_input_focus_reply(connexion_, xcb_get_input_focus(connexion_), nullptr));
}

// A key already down when the grab begins repeats as presses: they are repeats of a press that went to
// the desktop, not first presses.
void ClavierX11::noteTouchesEnfoncees() {
    // Bits kept from an earlier hold would be stale, as releases made while nothing was grabbed
    // never came here. If the query fails, every key counts as up.
    enfoncees_.reset();
    const Reponse<xcb_query_keymap_reply_t> clavier(
        xcb_query_keymap_reply(connexion_, xcb_query_keymap(connexion_), nullptr), &std::free);
    if (!clavier) return;
    // The server answers with one bit per key code: code 123 is bit 3 of byte 15.
    for (unsigned code = 0; code < enfoncees_.size(); ++code)
        enfoncees_.set(code, (clavier->keys[code / 8] >> (code % 8) & 1) != 0);
}

std::optional<ClavierX11::Touche> ClavierX11::toucheDuCode(unsigned code) const {
    for (const auto& symbole : symboles)
        for (const auto connu : codes_[static_cast<int>(symbole.touche)])
            if (connu == code) return symbole.touche;
    return std::nullopt;
}

void ClavierX11::boucle() {
    // Linux limits a thread's name to 15 bytes.
    ::pthread_setname_np(::pthread_self(), "Auralin touches");
    const pollfd attente[] = {{xcb_get_file_descriptor(connexion_), POLLIN, 0}, {reveil_, POLLIN, 0}};
    for (;;) {
        // A null event means an empty queue or a broken connection, hence the error check right
        // after.
        while (auto* evenement = xcb_poll_for_event(connexion_)) {
            traite(evenement);
            std::free(evenement);
        }
        if (xcb_connection_has_error(connexion_)) {
            rappels_.surAbandon({Refus::Cause::connexionPerdue, "connexion à l'affichage X11 perdue"});
            return;
        }
        // Leaves by `break`, not `return`, so that the keys still held are released below.
        if (arret_.load()) break;
        const bool voulu = !delaissees_ && rappels_.doitRetenir();
        // Only a change of wish sends anything to the server. A refusal is possible here although
        // the trial in `ouvre` passed, as another client may have taken a key since; it ends the
        // thread for good.
        if (voulu && !tenues_) {
            if (auto tenue = prends()) {
                rappels_.surAbandon({Refus::Cause::touchesTenues, *tenue});
                return;
            }
            tenues_ = true;
            noteTouchesEnfoncees();
        } else if (!voulu && tenues_) {
            lache(codes_);
            tenues_ = false;
        }
        pollfd pret[std::size(attente)];
        // poll writes its results into the array, so it works on a copy. Its return value does not
        // matter: event, stop, time-out and interruption all lead to the same next turn.
        std::copy(std::begin(attente), std::end(attente), pret);
        ::poll(pret, std::size(pret), periodeMaxMs);
    }
    if (tenues_) lache(codes_);
}

void ClavierX11::traite(void* brut) {
    auto* evenement = static_cast<xcb_generic_event_t*>(brut);
    // The top bit only marks events made with SendEvent; the rest is the type.
    const unsigned type = evenement->response_type & 0x7F;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        // Press and release events share one layout, so one cast serves both.
        const auto* touche = reinterpret_cast<xcb_key_press_event_t*>(evenement);
        const bool relachee = type == XCB_KEY_RELEASE;
        // Read before the next line updates the bit, or every press would look like a repeat.
        const bool repetition = !relachee && enfoncees_.test(touche->detail);
        enfoncees_.set(touche->detail, !relachee);
        if (const auto laquelle = toucheDuCode(touche->detail))
            rappels_.surEvenement({*laquelle, relachee, repetition, (touche->state & XCB_MOD_MASK_SHIFT) != 0,
                                   (touche->state & XCB_MOD_MASK_1) != 0});
        return;
    }
    // All XKB events arrive under one event number, and `xkbType`, at the same place in each,
    // tells them apart.
    const auto* xkb = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(evenement);
    const bool changement = baseXkb_ ? type == *baseXkb_ && (xkb->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY ||
                                                             xkb->xkbType == XCB_XKB_MAP_NOTIFY)
                                     : type == XCB_MAPPING_NOTIFY;
    if (!changement) return;
    // Copied before `litCodes` overwrites it: if a key moves from code 123 to 200, the grabs are
    // still on 123 and must be released there.
    const auto avant = codes_;
    litCodes();
    // A change elsewhere in the mapping (a tool borrowing a spare key code to type a character) leaves
    // the grabs where they are.
    if (codes_ == avant) return;
    if (tenues_) lache(avant);
    tenues_ = false;
    // Grabbed again where they are now at the next turn, when still wanted.
    if (!rappels_.surChangementClavier()) delaissees_ = true;
}

} // namespace AuralinPlateforme
