#pragma once
// The panel's readings of the application state, made in one place: read inside a view's follower, they
// register every observation the panel depends on.

#include "app/Panneau/ElementsMenu.hpp"
#include "app/Panneau/EnTete.hpp"
#include "app/Panneau/LecturesPanneau.hpp"

namespace Auralin {

class Etat;

LecturesEnTete lecturesEnTete(const Etat& etat);
LecturesPanneau lecturesPanneau(const Etat& etat);
// The state's part of the menu's readings; the panel model's flags are left out.
LecturesMenu lecturesMenu(const Etat& etat);

} // namespace Auralin
