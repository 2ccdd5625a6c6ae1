#pragma once
// The small printf subset that the interface texts use, written without the C locale: `%@` a text, `%lld` a
// signed 64-bit integer in plain digits (never grouped), `%%` a percent sign, and the positional forms
// `%1$@`,
// `%2$lld` that let a translation put its arguments in another order. A directive outside the subset is
// copied as it stands, and a missing argument fills in nothing: a faulty translation shows, it never crashes.

#include <concepts>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace Auralin {

class ArgumentTexte {
public:
    ArgumentTexte(std::string_view texte) : valeur_(std::string(texte)) {}
    ArgumentTexte(const char* texte) : valeur_(std::string(texte)) {}
    ArgumentTexte(const std::string& texte) : valeur_(texte) {}
    template <std::integral Entier>
    ArgumentTexte(Entier nombre) : valeur_(static_cast<std::int64_t>(nombre)) {}

    // What either directive writes for it: a text as it is, an integer in decimal.
    std::string enTexte() const;

private:
    std::variant<std::string, std::int64_t> valeur_;
};

std::string formateTexte(std::string_view format, std::span<const ArgumentTexte> arguments);

// The kind of argument each position (from 1) of a format takes: '@' a text, 'd' an integer. Two formats
// that translate each other must agree on it.
std::map<int, char> emplacements(std::string_view format);

} // namespace Auralin
