/*
 * Makes the panel's C++ types, palette and images reachable from QML. Types are registered once
 * for the whole process, while the palette and the app images are attached to each engine as
 * dynamic properties, which the singleton's factory and the image lookup read back. An engine must
 * therefore be prepared before it loads a view that uses them.
 */
#include "app/Panneau/EnregistrementPanneau.hpp"

#include "app/Panneau/CadrePointille.hpp"
#include "app/Panneau/FondTuile.hpp"
#include "app/Panneau/FondVerre.hpp"
#include "app/Panneau/FournisseurApps.hpp"
#include "app/Panneau/FournisseurIcones.hpp"
#include "app/Panneau/FournisseurImagesAuralin.hpp"
#include "app/Panneau/ImageArrondie.hpp"
#include "app/Panneau/LueurTeinte.hpp"
#include "app/Panneau/Mesures.hpp"
#include "app/Panneau/ModelePanneau.hpp"
#include "app/Panneau/ModeleTuile.hpp"
#include "app/Panneau/ModeleVueMenu.hpp"
#include "app/Panneau/ModeleVuePanneau.hpp"
#include "app/Panneau/Palette.hpp"
#include "app/Panneau/TramesIcones.hpp"

#include <QQmlEngine>

namespace Auralin {

namespace {

constexpr const char* module = "Auralin.Panneau";
constexpr const char* proprietePalette = "auralinPalette";
constexpr const char* proprieteApps = "auralinApps";

void enregistreTypes() {
    qmlRegisterType<FondVerre>(module, 1, 0, "FondVerre");
    qmlRegisterType<FondTuile>(module, 1, 0, "FondTuile");
    qmlRegisterType<ImageArrondie>(module, 1, 0, "ImageArrondie");
    qmlRegisterType<LueurTeinte>(module, 1, 0, "LueurTeinte");
    qmlRegisterType<CadrePointille>(module, 1, 0, "CadrePointille");
    // QML may name these model types but not create them; the text is the error it reports when a
    // view tries.
    qmlRegisterUncreatableType<ModeleTuile>(module, 1, 0, "ModeleTuile", QStringLiteral("fait en C++"));
    qmlRegisterUncreatableType<ModelePanneau>(module, 1, 0, "ModelePanneau", QStringLiteral("fait en C++"));
    qmlRegisterUncreatableType<ModeleVuePanneau>(module, 1, 0, "ModeleVuePanneau", QStringLiteral("fait en C++"));
    qmlRegisterUncreatableType<ModeleVueMenu>(module, 1, 0, "ModeleVueMenu", QStringLiteral("fait en C++"));
    // Each engine sees the palette it was prepared with. Its QML name is not "Palette", which Qt Quick takes.
    qmlRegisterSingletonType<Palette>(module, 1, 0, "Apparence", [](QQmlEngine* moteur, QJSEngine*) -> Palette* {
        auto* palette = moteur->property(proprietePalette).value<Palette*>();
        // An engine takes ownership of what a singleton factory returns. The palette belongs to
        // the caller of preparePanneau, so without this line the engine would delete an object it
        // does not own.
        QQmlEngine::setObjectOwnership(palette, QQmlEngine::CppOwnership);
        return palette;
    });
    // Here the default ownership is wanted: each engine gets its own Mesures and deletes it.
    qmlRegisterSingletonType<Mesures>(module, 1, 0, "Mesures",
                                      [](QQmlEngine*, QJSEngine*) -> Mesures* { return new Mesures; });
}

} // namespace

void preparePanneau(QQmlEngine& moteur, Palette& palette, ImagesApps& apps) {
    // The static's initialiser runs once, on the first call; a second engine skips the
    // registration but still gets its own properties and providers below.
    static const bool enregistres = (enregistreTypes(), true);
    (void)enregistres;
    // Only addresses are stored, so the palette and the app images must outlive the engine.
    moteur.setProperty(proprietePalette, QVariant::fromValue(&palette));
    moteur.setProperty(proprieteApps, QVariant::fromValue(static_cast<void*>(&apps)));
    moteur.addImageProvider(QStringLiteral("icones"), new FournisseurIcones(TramesIcones::programme()));
    moteur.addImageProvider(QStringLiteral("apps"), new FournisseurApps(apps));
    moteur.addImageProvider(QStringLiteral("auralin"), new FournisseurImagesAuralin);
}

// Requires an engine already given to preparePanneau; without the property the pointer read here
// is null. The cast must name the same type that was stored as void*.
ImagesApps& imagesApps(const QQmlEngine& moteur) {
    return *static_cast<ImagesApps*>(moteur.property(proprieteApps).value<void*>());
}

// The name goes without its extension: "Exemple" gives "qrc:/Auralin/Panneau/qml/Exemple.qml".
QUrl vue(const char* nom) {
    return QUrl(QStringLiteral("qrc:/Auralin/Panneau/qml/") + QLatin1String(nom) + QStringLiteral(".qml"));
}

} // namespace Auralin
