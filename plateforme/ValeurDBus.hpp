#pragma once
// One D-Bus value read from another program, copied out of the bus's message so that it may cross threads.
// Its signature stays with it: a reader decides what it accepts from the signature, never from a guess.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace AuralinPlateforme {

struct ValeurDBus;
// A{sv}: properties, and inside them MPRIS's Metadata.
using DictionnaireDBus = std::map<std::string, ValeurDBus>;

struct ValeurDBus {
    // "s", "o" and "g" are texts; "y", "q", "u", "t" unsigned and "n", "i", "x" signed integers; "d", "b",
    // "ay", "as" and "a{sv}" themselves. Any other signature keeps no content (`std::monostate`), as does a
    // dictionary nested deeper than a reader needs.
    std::string signature;
    std::variant<std::monostate, std::string, std::int64_t, std::uint64_t, double, bool, std::vector<std::uint8_t>,
                 std::vector<std::string>, std::shared_ptr<const DictionnaireDBus>>
        contenu;

    // The text of a text value ("s", "o", "g"); null otherwise.
    const std::string* texte() const noexcept {
        return signature.size() == 1 && (signature == "s" || signature == "o" || signature == "g")
                   ? std::get_if<std::string>(&contenu)
                   : nullptr;
    }
    // The entries of an "a{sv}"; null otherwise.
    const DictionnaireDBus* dictionnaire() const noexcept {
        const auto* dictionnaire = std::get_if<std::shared_ptr<const DictionnaireDBus>>(&contenu);
        return dictionnaire ? dictionnaire->get() : nullptr;
    }
};

} // namespace AuralinPlateforme
