#pragma once
// The header list of one RTSP or HTTP message, in wire order. Several lines may share a name (a received
// message keeps every line); names keep their spelling but are compared without regard to letter case.

#include "airplay/Commun/Octets.hpp"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace AuralinAirPlay {

class EntetesRTSP {
public:
    struct Paire {
        std::string nom;
        std::string valeur;
        friend bool operator==(const Paire&, const Paire&) = default;
    };

    EntetesRTSP() = default;
    // Each pair goes through `regle`, so a name given twice keeps the later value at the first one's place.
    EntetesRTSP(std::initializer_list<std::pair<std::string, std::string>> litteral);

    // The value of the first pair named `nom`, or none.
    std::optional<std::string> operator[](std::string_view nom) const;
    bool contient(std::string_view nom) const;
    // Removes every pair named `nom`; with a value, puts (nom, valeur) where the first removed pair was, or
    // at the end when there was none.
    void regle(std::string_view nom, std::optional<std::string> valeur);

    // Appends a received line as it came, without replacing anything.
    void ajoute(std::string nom, std::string valeur);

    const std::vector<Paire>& paires() const noexcept { return paires_; }
    auto begin() const noexcept { return paires_.begin(); }
    auto end() const noexcept { return paires_.end(); }
    bool empty() const noexcept { return paires_.empty(); }

    friend bool operator==(const EntetesRTSP&, const EntetesRTSP&) = default;

private:
    std::vector<Paire> paires_;
};

// Header names are ASCII tokens: letter case is folded on ASCII letters only.
bool memeNomEntete(std::string_view a, std::string_view b) noexcept;

// The bytes of one message: its start line, each header as "nom: valeur", a blank line, then the body.
Octets assembleMessageRTSP(std::string_view ligneDeDepart, const EntetesRTSP& entetes, OctetsVue corps);

} // namespace AuralinAirPlay
