/*
 * Keeps headers as a flat list searched from the front, so their order and repeated lines survive.
 * regle leaves at most one pair per name, while ajoute may repeat a name; assembleMessageRTSP
 * writes the list out in its order.
 */
#include "airplay/Rtsp/EntetesRTSP.hpp"

#include "fondation/CasseASCII.hpp"

#include <algorithm>

namespace AuralinAirPlay {

bool memeNomEntete(std::string_view a, std::string_view b) noexcept { return Auralin::egauxSansCasseASCII(a, b); }

EntetesRTSP::EntetesRTSP(std::initializer_list<std::pair<std::string, std::string>> litteral) {
    for (const auto& [nom, valeur] : litteral)
        regle(nom, valeur);
}

std::optional<std::string> EntetesRTSP::operator[](std::string_view nom) const {
    const auto paire = std::find_if(paires_.begin(), paires_.end(),
                                    [&](const Paire& p) { return memeNomEntete(p.nom, nom); });
    if (paire == paires_.end()) return std::nullopt;
    return paire->valeur;
}

bool EntetesRTSP::contient(std::string_view nom) const {
    return std::any_of(paires_.begin(), paires_.end(),
                       [&](const Paire& p) { return memeNomEntete(p.nom, nom); });
}

// `nom` must not view a pair of this same list: it is read again after the matching pairs are
// erased.
void EntetesRTSP::regle(std::string_view nom, std::optional<std::string> valeur) {
    const auto memeNom = [&](const Paire& p) { return memeNomEntete(p.nom, nom); };
    // No pair before the first match is removed, so its index is still the right place afterwards.
    const auto place = std::find_if(paires_.begin(), paires_.end(), memeNom) - paires_.begin();
    std::erase_if(paires_, memeNom);
    // With A, B, C, B and a new B, the place is 1; erasing leaves A, C, and the insertion gives A,
    // B, C.
    if (valeur) paires_.insert(paires_.begin() + place, Paire{std::string(nom), std::move(*valeur)});
}

void EntetesRTSP::ajoute(std::string nom, std::string valeur) {
    paires_.push_back(Paire{std::move(nom), std::move(valeur)});
}

// Writes only what it is given: a Content-Length must already be among the headers if the body
// needs one.
Octets assembleMessageRTSP(std::string_view ligneDeDepart, const EntetesRTSP& entetes, OctetsVue corps) {
    std::string tete(ligneDeDepart);
    tete += "\r\n";
    for (const auto& [nom, valeur] : entetes) {
        tete += nom;
        tete += ": ";
        tete += valeur;
        tete += "\r\n";
    }
    tete += "\r\n";
    Octets octets(tete.begin(), tete.end());
    octets.insert(octets.end(), corps.begin(), corps.end());
    return octets;
}

} // namespace AuralinAirPlay
