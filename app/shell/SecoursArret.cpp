#include "app/shell/SecoursArret.hpp"

#include "app/CaptureApp/RestesPlantage.hpp"
#include "app/Etat/LibellesJournal.hpp"
#include "app/shell/Journal.hpp"
#include "app/shell/Terminal.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <string>

namespace Auralin {

namespace {

// The line on the terminal the program was started from and in sdk.log, then in the application log.
void dis(Journal& journal, const std::string& ligne) {
    disAuTerminal(ligne);
    journal.ecris(ligne);
}

// A run held because it ran out of descriptors must still reach the sound server: up to the hard limit,
// which a process may always take.
void leveLimiteDescripteurs() {
    rlimit limite{};
    if (::getrlimit(RLIMIT_NOFILE, &limite) != 0 || limite.rlim_cur == limite.rlim_max) return;
    limite.rlim_cur = limite.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limite);
}

} // namespace

void secoursArret(Journal& journal, std::string_view raison, Duree silence, Duree attente) noexcept {
    try {
        dis(journal,
            std::string(raison) + " : le fil principal ne répond plus depuis " + libelle(silence) +
                " ; sortie de secours (statut 1), le son de l'app suivie d'abord rendu à cet ordinateur");
        leveLimiteDescripteurs();
        dis(journal, rendsCapturesDeCeProgramme(attente));
    } catch (...) {
        // Without memory for its words, the process still ends.
    }
    ::_exit(1);
}

} // namespace Auralin
