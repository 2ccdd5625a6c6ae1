#pragma once
// What a search looks for: a speaker by name, by id (of the speaker, of a member or of a device) or by the
// host text of one of its devices.

#include "airplay/Contrat/IdentifiantEnceinte.hpp"
#include "airplay/Decouverte/DecouverteEnceinte.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace AuralinAirPlay {

class DecouverteCritere {
public:
    enum class Cas : std::uint8_t { nom, identifiant, adresse };

    static DecouverteCritere nom(std::string nom) { return {Cas::nom, std::move(nom)}; }
    static DecouverteCritere identifiant(const IdentifiantEnceinte& id) { return {Cas::identifiant, id.valeurBrute()}; }
    static DecouverteCritere adresse(std::string hote) { return {Cas::adresse, std::move(hote)}; }
    // A user's text: four dot-separated numbers from 0 to 255 make an address, anything else a name. Never
    // an id.
    static DecouverteCritere depuisTexte(std::string texte);

    Cas cas() const noexcept { return cas_; }
    const std::string& texte() const noexcept { return texte_; }

    // Names compare without letter case and diacritics against the speaker's name and its devices' service
    // and display names; ids compare without colons and in upper case; addresses compare as exact texts.
    bool correspond(const DecouverteEnceinte& enceinte) const;
    // For logs: « name », "l'identifiant " and the abridged id, or the address. Never a whole id.
    std::string description() const;

    friend bool operator==(const DecouverteCritere&, const DecouverteCritere&) = default;

private:
    DecouverteCritere(Cas cas, std::string texte) : cas_(cas), texte_(std::move(texte)) {}

    Cas cas_;
    std::string texte_;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::DecouverteCritere> {
    std::size_t operator()(const AuralinAirPlay::DecouverteCritere& critere) const noexcept;
};
