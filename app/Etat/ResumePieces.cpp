#include "app/Etat/ResumePieces.hpp"

#include "fondation/Hachage.hpp"

namespace Auralin {

ResumePieces ResumePieces::depuis(const std::vector<Piece>& pieces) {
    ResumePieces resume;
    for (const auto& piece : pieces) {
        if (piece.etat.cas() == EtatPiece::Cas::allumee) resume.allumees.push_back(piece.nom);
        if (piece.etat.cas() == EtatPiece::Cas::connexion) resume.enConnexion.push_back(piece.nom);
    }
    return resume;
}

std::size_t ResumePieces::hache() const noexcept {
    Hacheur hacheur;
    // The lengths keep a name from counting as on in one summary and as connecting in another.
    hacheur.ajoute(allumees.size());
    for (const auto& nom : allumees)
        hacheur.ajoute(nom);
    hacheur.ajoute(enConnexion.size());
    for (const auto& nom : enConnexion)
        hacheur.ajoute(nom);
    return hacheur.valeur();
}

} // namespace Auralin
