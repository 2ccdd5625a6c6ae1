// Artwork bytes as a player or a server may send them, on their way to the panel: whatever they hold, the
// image decoded from them stays within the allocation bound (a 20000 × 20000 PNG is refused before any pixel
// is made), the tint is computed or absent, and nothing crashes.

#include "app/Panneau/Pochettes.hpp"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The image plugins (JPEG, GIF…) are found through the application, as in the program.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const auto octets = QByteArray(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille));
    Auralin::Pochettes pochettes;
    const QImage image = pochettes.image(octets);
    if (!image.isNull() &&
        image.sizeInBytes() > static_cast<qsizetype>(Auralin::Pochettes::allocationMaximale) * 1024 * 1024)
        std::abort();
    const auto teinte = pochettes.teinte(octets);
    if (image.isNull() && teinte) std::abort();
    return 0;
}
