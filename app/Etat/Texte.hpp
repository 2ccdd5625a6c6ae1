#pragma once
// Every text the application shows is looked up here by its English wording: the key of the English and
// French tables carried by the program, and the answer when a table lacks it. The language is the user's
// (the first of LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is English or French, English otherwise), unless
// an operation runs inside enLangue or enLangueDuSysteme.
//
// The forced language belongs to the calling thread, for the synchronous run of the operation handed over:
// the operation and whatever it calls directly see it; a coroutine that suspends inside it and resumes later,
// or a task it starts, runs outside it and sees the system's languages again. Previews and tests format
// their texts synchronously inside the scope.

#include "app/Etat/FormatTexte.hpp"
#include "app/Etat/Langue.hpp"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace Auralin::Texte {

// The text of `cle` in the current language, or `cle` itself when the table lacks it.
std::string t(std::string_view cle);
// The same used as a format and filled with `arguments` (see FormatTexte).
std::string t(std::string_view cle, std::initializer_list<ArgumentTexte> arguments);

Langue langue();
// The ICU identifier of the locale that numbers are written in: "en" or "fr" while a language is forced,
// otherwise the user's own (LC_ALL, LC_NUMERIC, LANG: "fr_FR.UTF-8" gives "fr_FR"), "en" for C or POSIX.
std::string locale();
// The language the environment asks for, read again at each call.
Langue langueDuSysteme();

namespace detail {
// Sets the calling thread's forced language (or clears it) until its end, then puts back the one before.
class LangueImposee {
public:
    explicit LangueImposee(std::optional<Langue> langue) noexcept;
    ~LangueImposee();
    LangueImposee(const LangueImposee&) = delete;
    LangueImposee& operator=(const LangueImposee&) = delete;

private:
    std::optional<Langue> avant_;
};
} // namespace detail

// Runs `operation` with the interface in `langue`, and returns its result; an exception passes through.
template <typename Operation> decltype(auto) enLangue(Langue langue, Operation&& operation) {
    const detail::LangueImposee portee(langue);
    return operation();
}

// Runs `operation` with the system's languages, even inside enLangue.
template <typename Operation> decltype(auto) enLangueDuSysteme(Operation&& operation) {
    const detail::LangueImposee portee(std::nullopt);
    return operation();
}

} // namespace Auralin::Texte
