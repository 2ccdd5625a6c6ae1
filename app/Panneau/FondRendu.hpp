#pragma once
// An already blurred picture of what lies behind a window, which the glass shows in place of its plain fill:
// for a host that renders its own backdrop (the program makes none: its windows draw the plain glass). The
// host gives the picture to the glass (`FondVerre::fondRendu`) and names "planche" the item whose area the
// picture covers; the glass lines the picture up with that item's coordinates.

#include <QImage>
#include <QMetaType>
#include <QSizeF>

namespace Auralin {

struct FondRendu {
    QImage imageFloue;
    // The size the picture is drawn at, in the coordinates of "planche".
    QSizeF taille;

    friend bool operator==(const FondRendu&, const FondRendu&) = default;
};

} // namespace Auralin

Q_DECLARE_METATYPE(Auralin::FondRendu)
