/*
 * Picks the artwork first and derives the label from the resulting image, so artwork that fails to
 * decode is named after the app, just like hidden artwork.
 */
#include "app/Panneau/PochetteVue.hpp"

#include "app/Etat/Texte.hpp"
#include "app/Etat/TextesSources.hpp"

namespace Auralin {

PochetteVue::PochetteVue(const EnTete::Morceau& morceau, bool masquee, Pochettes& pochettes) {
    if (!masquee && morceau.pochette) image = pochettes.image(Pochettes::octets(*morceau.pochette));
    libelle = QString::fromStdString(image.isNull() ? Texte::nom(morceau.app) : Texte::t("Artwork"));
}

} // namespace Auralin
