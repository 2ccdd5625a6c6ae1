#pragma once
// The user's base folders as the XDG Base Directory rules name them.

#include <filesystem>
#include <string_view>

namespace AuralinPlateforme {

// The folder that the environment variable `variable` (XDG_STATE_HOME, XDG_CONFIG_HOME…) names when it holds
// an absolute path; otherwise `repli` under the user's home folder ($HOME, else the password database), as
// the rules ask (a relative value is ignored). Read again at each call.
std::filesystem::path dossierXdg(const char* variable, std::string_view repli);

} // namespace AuralinPlateforme
