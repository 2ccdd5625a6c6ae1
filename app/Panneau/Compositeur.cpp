/*
 * Finds out whether see-through windows blend with the desktop. The platform's name settles the
 * answer except under X11, where two round trips to the server follow: one for the atom that names
 * the screen's compositing selection, one for the owner of that selection. A missing reply counts
 * as no compositor.
 */
#include "app/Panneau/Compositeur.hpp"

#include <QGuiApplication>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace Auralin {

namespace {

// The screen number of the display's name (":0.1" is screen 1), as xcb_connect would pick it.
int ecranX11() {
    int ecran = 0;
    // Without DISPLAY the screen stays 0, which gives _NET_WM_CM_S0.
    const char* affichage = std::getenv("DISPLAY");
    char* hote = nullptr;
    int numero = 0;
    if (affichage && xcb_parse_display(affichage, &hote, &numero, &ecran))
        std::free(hote);
    return ecran;
}

} // namespace

bool compositeurActif() {
    const QString plateforme = QGuiApplication::platformName();
    if (plateforme.startsWith(QLatin1String("wayland")))
        return true;
    if (plateforme != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* connexion = x11->connection();
    const QByteArray nom = "_NET_WM_CM_S" + QByteArray::number(ecranX11());
    // The 1 asks for the atom without creating it. XCB replies are allocated with malloc, hence
    // free as their deleter.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atome(
        xcb_intern_atom_reply(connexion, xcb_intern_atom(connexion, 1, nom.size(), nom.constData()), nullptr),
        &std::free);
    if (!atome || atome->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> proprietaire(
        xcb_get_selection_owner_reply(connexion, xcb_get_selection_owner(connexion, atome->atom), nullptr),
        &std::free);
    return proprietaire && proprietaire->owner != XCB_NONE;
}

} // namespace Auralin
