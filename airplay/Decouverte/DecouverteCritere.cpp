/*
 * Turns a search text into a criterion and tests speakers against it. The text becomes an address
 * when it reads as four numbers, otherwise a name; the case recorded then decides which comparison
 * runs, on the speaker and its devices. The hash mixes the same two fields that equality compares.
 */
#include "airplay/Decouverte/DecouverteCritere.hpp"

#include "airplay/Decouverte/DecouverteCle.hpp"
#include "fondation/Hachage.hpp"
#include "plateforme/ComparaisonTextes.hpp"

#include <algorithm>
#include <charconv>

namespace AuralinAirPlay {
namespace {

// One address piece: optional sign, ASCII digits, a value in 0...255; a minus only before zero.
bool octetDecimal(std::string_view piece) {
    bool negatif = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negatif = piece.front() == '-';
        piece.remove_prefix(1);
    }
    // Refuses an empty piece and a lone sign. The digit check is also what refuses "12a":
    // from_chars would stop at the letter and still report success with 12.
    if (piece.empty() || !std::ranges::all_of(piece, [](char c) { return c >= '0' && c <= '9'; })) return false;
    unsigned valeur = 0;
    const auto [fin, erreur] = std::from_chars(piece.data(), piece.data() + piece.size(), valeur);
    // A number too large for unsigned comes back as an error, so it cannot wrap into range. "007"
    // and "-0" pass, "256" and "-1" do not.
    return erreur == std::errc() && valeur <= 255 && (!negatif || valeur == 0);
}

// Four pieces between dots, each one such a number.
bool estAdresseIPv4(std::string_view texte) {
    for (int piece = 1; piece <= 4; ++piece) {
        const auto point = texte.find('.');
        // The first three pieces must be followed by a dot and the fourth must not: "1.2.3" fails
        // at piece 3, "1.2.3.4.5" at piece 4.
        if ((point == std::string_view::npos) != (piece == 4) || !octetDecimal(texte.substr(0, point))) return false;
        texte.remove_prefix(point == std::string_view::npos ? texte.size() : point + 1);
    }
    return true;
}

} // namespace

DecouverteCritere DecouverteCritere::depuisTexte(std::string texte) {
    if (estAdresseIPv4(texte)) return adresse(std::move(texte));
    return nom(std::move(texte));
}

bool DecouverteCritere::correspond(const DecouverteEnceinte& enceinte) const {
    const auto& appareils = enceinte.appareils;
    switch (cas_) {
    case Cas::nom: {
        const auto egal = [this](const std::string& candidat) {
            return AuralinPlateforme::egauxSansCasseNiAccents(candidat, texte_);
        };
        return egal(enceinte.enceinte.nom) || std::ranges::any_of(appareils, [&](const DecouverteAppareil& a) {
                   return egal(a.nomService) || egal(a.nom());
               });
    }
    case Cas::identifiant: {
        // The searched id is normalised once, and each candidate as it is compared, so neither
        // side's spelling matters.
        const auto cherche = DecouverteCle::normalise(texte_);
        const auto egal = [&](const IdentifiantEnceinte& id) { return DecouverteCle::normalise(id.valeurBrute()) == cherche; };
        return egal(enceinte.id()) || std::ranges::any_of(enceinte.enceinte.membres, egal) ||
               std::ranges::any_of(appareils, [&](const DecouverteAppareil& a) { return egal(a.identifiant); });
    }
    case Cas::adresse:
        return std::ranges::any_of(appareils, [this](const DecouverteAppareil& a) { return a.adresse.hote == texte_; });
    }
    return false;
}

std::string DecouverteCritere::description() const {
    switch (cas_) {
    case Cas::nom: return "« " + texte_ + " »";
    case Cas::identifiant: return "l'identifiant " + IdentifiantEnceinte(texte_).abrege();
    case Cas::adresse: return texte_;
    }
    return texte_;
}

} // namespace AuralinAirPlay

std::size_t std::hash<AuralinAirPlay::DecouverteCritere>::operator()(
    const AuralinAirPlay::DecouverteCritere& critere) const noexcept {
    return Auralin::Hacheur().ajoute(static_cast<int>(critere.cas())).ajoute(critere.texte()).valeur();
}
