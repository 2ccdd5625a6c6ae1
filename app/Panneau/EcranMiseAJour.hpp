#pragma once
// What the update window shows at one step of an update's course, its texts already looked up: the window
// only draws it and hands back which button was pressed.

#include <string>

namespace Auralin {

struct EcranMiseAJour {
    enum class Etape {
        trouvee,      // a newer version: install it now or later
        installation, // downloading and checking: busy, no button
        installee,    // the program's copy was replaced: restart to use it
        deposee,      // the copy is not ours to replace: the verified update waits in a folder
        aJour,        // the user's check found nothing newer
        echec,        // the user's check, or the installation, failed
    };

    Etape etape = Etape::aJour;
    std::string titre;
    std::string message;
    // The feed's own notes on the new version, plain text; empty when it has none.
    std::string notes;
    // A path to copy, or an error's technical wording; empty when none.
    std::string detail;
    // The main button's label; empty while busy.
    std::string principal;
    // The second button's label; empty when there is none.
    std::string secondaire;
    bool occupe = false;

    bool operator==(const EcranMiseAJour&) const = default;
};

// The window's two buttons; closing the window counts as the second one.
enum class ReponseMiseAJour { principale, secondaire };

} // namespace Auralin
