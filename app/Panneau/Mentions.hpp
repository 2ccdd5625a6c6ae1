#pragma once
// The acknowledgements: the libraries the program links, each with its licence text. The texts are files
// installed with the program (share/auralin/licences/<name>.txt, written by outils/licences.py), read once:
// the LGPL libraries require their licence to travel with the program, and the user can read every one from
// the options menu.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Auralin {

struct Mentions {
    enum class Licence { lgpl3, lgpl21, apache2, boost, unicode, mit, curl, x11 };

    // What the program takes from a library; Texte::repris says it in a sentence.
    enum class Reprise {
        fenetres,
        encodageAudio,
        conversionFrequences,
        chiffrement,
        reseauEtMinuteries,
        comparaisonTextes,
        decouverteEnceintes,
        captureSon,
        lecteursDBus,
        reglages,
        telechargements,
        ecritureMessages,
        touchesVolume,
    };

    struct Bibliotheque {
        // Also the name of its text file.
        std::string nom;
        std::string auteur;
        Licence licence = Licence::mit;
        Reprise reprise = Reprise::fenetres;
        // The licence text, line breaks at both ends removed; none when the file is missing, unreadable or not
        // UTF-8.
        std::optional<std::string> texte;
    };

    std::vector<Bibliotheque> bibliotheques;

    // How many licence texts were read.
    int licencesLues() const;

    // The libraries with their texts read from `dossier`.
    static Mentions charge(const std::filesystem::path& dossier);

    // Read once per process, from the first folder that exists of: $AURALIN_LICENCES, the program's
    // ../share/auralin/licences, and the source tree's folder (a program run from its build folder).
    static const Mentions& chargees();

    static std::filesystem::path dossierLicences();

    // The licence's name as shown, an English text key.
    static const char* nomLicence(Licence licence);
};

} // namespace Auralin
