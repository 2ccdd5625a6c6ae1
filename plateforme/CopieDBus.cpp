/*
 * Two mutually recursive functions turn a variant into a value, one reading its signature and the
 * other walking a dictionary's entries. Both public copy functions enter this recursion at depth 0
 * and pass the caller's budget by reference, so the costs of nested values add up in it. Exceeding
 * the budget throws out of the whole recursion, and the partial copy is dropped with the locals
 * that held it.
 */
#include "plateforme/CopieDBus.hpp"

#include <sdbus-c++/Error.h>

#include <cstdint>
#include <vector>

namespace AuralinPlateforme {

namespace {

// How deep dictionaries are copied: properties, then MPRIS's Metadata inside them.
constexpr int profondeurDictionnaires = 2;

// What a value costs beside its bytes.
constexpr std::size_t coutValeur = 16;

ValeurDBus depuisVariant(const sdbus::Variant& variante, int profondeur, BudgetDBus& budget);

// The key is charged before its value is copied. Entries get depth + 1: from a call at depth 0, a
// dictionary inside it is seen at depth 1 and copied, while one inside that is seen at depth 2 and
// keeps only its signature.
std::shared_ptr<const DictionnaireDBus> depuisDictionnaire(const std::map<std::string, sdbus::Variant>& entrees,
                                                           int profondeur, BudgetDBus& budget) {
    auto dictionnaire = std::make_shared<DictionnaireDBus>();
    for (const auto& [cle, valeur] : entrees) {
        budget.preleve(cle);
        dictionnaire->emplace(cle, depuisVariant(valeur, profondeur + 1, budget));
    }
    return dictionnaire;
}

// Unsigned integers widen to 64 bits unsigned and signed ones to 64 bits signed, so readers have
// two integer types to handle. A signature outside the list leaves the content empty instead of
// failing.
ValeurDBus depuisVariant(const sdbus::Variant& variante, int profondeur, BudgetDBus& budget) {
    ValeurDBus valeur{variante.peekValueType(), {}};
    const auto& s = valeur.signature;
    budget.preleve(s);
    if (s == "s")
        valeur.contenu = variante.get<std::string>();
    else if (s == "o")
        valeur.contenu = std::string(variante.get<sdbus::ObjectPath>());
    else if (s == "g")
        valeur.contenu = std::string(variante.get<sdbus::Signature>());
    else if (s == "b")
        valeur.contenu = variante.get<bool>();
    else if (s == "y")
        valeur.contenu = std::uint64_t{variante.get<std::uint8_t>()};
    else if (s == "q")
        valeur.contenu = std::uint64_t{variante.get<std::uint16_t>()};
    else if (s == "u")
        valeur.contenu = std::uint64_t{variante.get<std::uint32_t>()};
    else if (s == "t")
        valeur.contenu = variante.get<std::uint64_t>();
    else if (s == "n")
        valeur.contenu = std::int64_t{variante.get<std::int16_t>()};
    else if (s == "i")
        valeur.contenu = std::int64_t{variante.get<std::int32_t>()};
    else if (s == "x")
        valeur.contenu = variante.get<std::int64_t>();
    else if (s == "d")
        valeur.contenu = variante.get<double>();
    else if (s == "ay")
        valeur.contenu = variante.get<std::vector<std::uint8_t>>();
    else if (s == "as")
        valeur.contenu = variante.get<std::vector<std::string>>();
    else if (s == "a{sv}" && profondeur < profondeurDictionnaires)
        valeur.contenu =
            depuisDictionnaire(variante.get<std::map<std::string, sdbus::Variant>>(), profondeur, budget);
    // Adds the content's cost to the signature's: the text "abc" takes 1 + 16 for its signature,
    // then 3 + 16, 36 in all. A number costs its signature alone, and a dictionary was already
    // charged entry by entry.
    compte(valeur, budget);
    return valeur;
}

} // namespace

void BudgetDBus::preleve(std::size_t octets) {
    // Compared before subtracting, since the unsigned remainder would wrap round. A refused charge
    // leaves the remainder as it was.
    if (octets > reste_) throw sdbus::Error(ErreursDBus::tropVolumineux, "valeur trop volumineuse");
    reste_ -= octets;
}

void BudgetDBus::preleve(const std::string& texte) { preleve(texte.size() + coutValeur); }

ValeurDBus copieVariant(const sdbus::Variant& variante, BudgetDBus& budget) {
    return depuisVariant(variante, 0, budget);
}

std::shared_ptr<const DictionnaireDBus> copieDictionnaire(const std::map<std::string, sdbus::Variant>& entrees,
                                                          BudgetDBus& budget) {
    return depuisDictionnaire(entrees, 0, budget);
}

void compte(const ValeurDBus& valeur, BudgetDBus& budget) {
    if (const auto* texte = std::get_if<std::string>(&valeur.contenu))
        budget.preleve(*texte);
    else if (const auto* octets = std::get_if<std::vector<std::uint8_t>>(&valeur.contenu))
        budget.preleve(octets->size());
    else if (const auto* textes = std::get_if<std::vector<std::string>>(&valeur.contenu))
        for (const auto& texte : *textes)
            budget.preleve(texte);
}

} // namespace AuralinPlateforme
