/*
 * Picks a base folder from the environment, else from the home folder, itself looked for in HOME
 * first and in the password database second.
 */
#include "plateforme/DossierXdg.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace AuralinPlateforme {

namespace {

std::filesystem::path dossierPersonnel() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    std::vector<char> tampon(16384);
    passwd entree{};
    passwd* trouvee = nullptr;
    // A return of 0 with a null result means the user has no entry, hence both tests.
    if (::getpwuid_r(::getuid(), &entree, tampon.data(), tampon.size(), &trouvee) == 0 && trouvee != nullptr)
        return trouvee->pw_dir;
    return {};
}

} // namespace

std::filesystem::path dossierXdg(const char* variable, std::string_view repli) {
    if (const char* valeur = std::getenv(variable); valeur != nullptr) {
        // An empty value makes an empty path, which is not absolute: it falls back like a relative
        // one.
        std::filesystem::path dossier(valeur);
        if (dossier.is_absolute()) return dossier;
    }
    return dossierPersonnel() / repli;
}

} // namespace AuralinPlateforme
