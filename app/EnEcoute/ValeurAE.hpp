/*
 * Wraps a variant behind named factories and typed pointer accessors, so a reader asks for the
 * case it expects and tests the pointer. The default constructor is private, which makes "nothing"
 * something a caller has to name through `rien`. The pointers lead into the value itself and last
 * no longer than it does.
 */
#pragma once
// One value read from a player: a text, an enumeration code, bytes, or nothing usable.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Auralin {

class ValeurAE {
public:
    using Octets = std::vector<std::uint8_t>;

    static ValeurAE texte(std::string texte) { return avec<std::string>(std::move(texte)); }
    static ValeurAE enumeration(std::uint32_t code) { return avec<std::uint32_t>(code); }
    static ValeurAE donnees(Octets octets) { return avec<Octets>(std::move(octets)); }
    static ValeurAE rien() { return ValeurAE(); }

    // Null unless the value is of that case.
    const std::string* commeTexte() const noexcept { return std::get_if<std::string>(&valeur_); }
    const std::uint32_t* commeEnumeration() const noexcept { return std::get_if<std::uint32_t>(&valeur_); }
    const Octets* commeDonnees() const noexcept { return std::get_if<Octets>(&valeur_); }
    bool estRien() const noexcept { return std::holds_alternative<std::monostate>(valeur_); }

    // Compares the case first, then the content: an empty text and `rien()` differ.
    friend bool operator==(const ValeurAE&, const ValeurAE&) = default;

private:
    ValeurAE() = default;
    // The case is named by `T` rather than deduced from the argument, so no conversion can select
    // another one.
    template <typename T, typename Argument> static ValeurAE avec(Argument&& argument) {
        ValeurAE valeur;
        valeur.valeur_.emplace<T>(std::forward<Argument>(argument));
        return valeur;
    }

    std::variant<std::monostate, std::string, std::uint32_t, Octets> valeur_;
};

} // namespace Auralin
