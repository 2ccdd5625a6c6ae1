#pragma once
// A login item for the state's tests: the status is whatever the test sets (any value, unknown ones
// included), requests are counted, and a request can be made to fail with a given errno.

#include "plateforme/ElementDemarrage.hpp"
#include "plateforme/ErreurDemarrage.hpp"

#include <optional>

namespace Auralin::Tests {

class ElementDemarrageFactice final : public AuralinPlateforme::ElementDemarrage {
public:
    AuralinPlateforme::StatutDemarrage statut() const override {
        ++lectures;
        return statutSysteme;
    }
    void inscris() override { demande(inscriptions, AuralinPlateforme::StatutDemarrage::inscrit); }
    void retire() override { demande(retraits, AuralinPlateforme::StatutDemarrage::nonInscrit); }

    AuralinPlateforme::StatutDemarrage statutSysteme = AuralinPlateforme::StatutDemarrage::nonInscrit;
    std::optional<int> echec; // the errno of the next requests
    int inscriptions = 0;
    int retraits = 0;
    mutable int lectures = 0;

private:
    void demande(int& compteur, AuralinPlateforme::StatutDemarrage apres) {
        ++compteur;
        if (echec) throw AuralinPlateforme::ErreurDemarrage(*echec, "refusée par le test");
        statutSysteme = apres;
    }
};

} // namespace Auralin::Tests
