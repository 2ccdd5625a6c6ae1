/*
 * Sorts a capture failure into the answers its users need, by testing which cause it holds and,
 * for a tap error, which case; a sender error fails every tap test.
 */
#include "app/Etat/EchecCapture.hpp"

#include "fondation/Hachage.hpp"

namespace Auralin {

namespace {

bool estTap(const EchecCapture& echec, ErreurCapture::Cas cas) {
    const auto* erreur = echec.erreurTap();
    return erreur != nullptr && erreur->cas() == cas;
}

} // namespace

bool EchecCapture::refusAutorisation() const noexcept { return estTap(*this, ErreurCapture::Cas::creationTap); }

bool EchecCapture::autorisationAVerifier() const noexcept {
    return estTap(*this, ErreurCapture::Cas::creationTap) || estTap(*this, ErreurCapture::Cas::aucunCycle);
}

std::string EchecCapture::code() const {
    // The two named cases go first, as the last line would call both "tap".
    if (estTap(*this, ErreurCapture::Cas::creationTap)) return "creationTap";
    if (estTap(*this, ErreurCapture::Cas::aucunCycle)) return "aucunCycle";
    return cas() == Cas::tap ? "tap" : "envoi";
}

std::size_t EchecCapture::hache() const noexcept {
    Hacheur hacheur;
    // The kind is fed first, so equal inner hashes from the two kinds still give different input.
    hacheur.ajoute(static_cast<int>(cas()));
    if (const auto* erreur = erreurTap()) return hacheur.ajoute(*erreur).valeur();
    return hacheur.ajoute(erreurEnvoi()->hache()).valeur();
}

} // namespace Auralin
