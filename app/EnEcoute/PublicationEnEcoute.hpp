#pragma once
// What the tracker hands its owner at each publication: the state just published, why it was recomputed, and
// how long after the event that caused it.

#include "app/EnEcoute/EtatEnEcoute.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <string>

namespace Auralin {

struct PublicationEnEcoute {
    EtatEnEcoute etat;
    std::string cause;
    // From the receipt of the event to the publication.
    Duree delai;
};

} // namespace Auralin
