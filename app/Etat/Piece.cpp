/*
 * Builds preview rooms, orders rooms for display and hashes them. The hash takes in every field
 * that the defaulted equality compares, so a field added to the type should be added here too.
 */
#include "app/Etat/Piece.hpp"

#include "fondation/Hachage.hpp"
#include "plateforme/ComparaisonTextes.hpp"

#include <utility>

namespace Auralin {

Piece Piece::factice(const std::string& nom, GenrePiece genre, EtatPiece etat, std::optional<double> volume,
                     std::optional<ErreurPiece> erreurVolume, bool vue, bool aReprendre) {
    // The identifier comes from the name alone, so two preview rooms with the same name share it.
    return Piece{.id = AuralinAirPlay::IdentifiantEnceinte("apercu-" + nom),
                 .nom = nom,
                 .genre = genre,
                 .etat = std::move(etat),
                 .volume = volume,
                 .erreurVolume = std::move(erreurVolume),
                 .vue = vue,
                 .aReprendre = aReprendre};
}

bool Piece::avant(const Piece& a, const Piece& b) {
    const int ordre = AuralinPlateforme::compareNaturellement(a.nom.value_or(""), b.nom.value_or(""));
    // Equal names fall through to the identifiers: two rooms named "Salon" with identifiers "a"
    // and "b" list "a" first.
    if (ordre != 0) return ordre < 0;
    return a.id.valeurBrute() < b.id.valeurBrute();
}

std::size_t Piece::hache() const noexcept {
    Hacheur hacheur;
    hacheur.ajoute(id).ajoute(nom).ajoute(static_cast<int>(genre)).ajoute(etat);
    // Presence is hashed before the value, so no volume and a volume of 0 feed the hash
    // differently.
    hacheur.ajoute(volume.has_value());
    if (volume) hacheur.ajoute(*volume);
    hacheur.ajoute(erreurVolume).ajoute(vue).ajoute(aReprendre);
    return hacheur.valeur();
}

} // namespace Auralin
