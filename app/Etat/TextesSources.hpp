#pragma once
// Texts about what the application captures: the followed apps and the source choice.

#include "app/Etat/AppSuivie.hpp"
#include "app/Etat/ModeSource.hpp"
#include "app/Etat/SourceCapture.hpp"

#include <string>

namespace Auralin::Texte {

std::string nom(AppSuivie app);
// The app's name, or "process 1234".
std::string source(const SourceCapture& source);
// "automatic", or the forced source.
std::string mode(const ModeSource& mode);
// "Source: " and the mode.
std::string source(const ModeSource& mode);

} // namespace Auralin::Texte
