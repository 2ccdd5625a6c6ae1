#pragma once
// What the artwork element of a track's header shows and how a screen reader names it: the track's artwork
// when it has one that decodes and it is not hidden, otherwise the app's icon (the frame draws it), named
// after the app.

#include "app/Panneau/EnTete.hpp"
#include "app/Panneau/Pochettes.hpp"

#include <QImage>
#include <QString>

namespace Auralin {

struct PochetteVue {
    // `masquee` hides the artwork, whatever the track carries.
    PochetteVue(const EnTete::Morceau& morceau, bool masquee, Pochettes& pochettes);

    // Null when no artwork shows.
    QImage image;
    // "Artwork" over the artwork, else the app's name, in the interface language.
    QString libelle;
};

} // namespace Auralin
