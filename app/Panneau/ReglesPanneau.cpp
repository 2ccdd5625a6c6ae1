/*
 * Pure decisions for the panel, each computed from its arguments alone: which footer text applies,
 * whether the room section shows and which layout suits the number of rooms.
 */
#include "app/Panneau/ReglesPanneau.hpp"

#include <algorithm>

namespace Auralin {

ContenuPied contenuPied(const EnTete& enTete, bool surCeMac, bool captureEchouee) {
    const auto* morceau = enTete.enMorceau();
    if (morceau && morceau->ailleurs) return surCeMac ? ContenuPied::surCeMac : ContenuPied::autresSons;
    const auto* source = enTete.enSourceSeule();
    // A source without an app is a bare process and counts like a track playing here; a source
    // with an app but no track falls through to rienNeJoue.
    if (morceau || (source && !source->app))
        return surCeMac || captureEchouee ? ContenuPied::musiqueSurCeMac : ContenuPied::autresSons;
    return ContenuPied::rienNeJoue;
}

bool piecesMontrees(const EnTete& enTete, const std::vector<Piece>& pieces) {
    if (!enTete.estRienNeJoue()) return true;
    return std::ranges::any_of(pieces, [](const Piece& piece) {
        const auto cas = piece.etat.cas();
        return cas == EtatPiece::Cas::connexion || cas == EtatPiece::Cas::allumee;
    });
}

PresentationPieces presentationPieces(std::size_t nombre) {
    if (nombre == 0) return PresentationPieces::aucunePiece;
    return nombre <= 7 ? PresentationPieces::liste : PresentationPieces::defilante;
}

} // namespace Auralin
