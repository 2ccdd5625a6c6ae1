#pragma once
// D-Bus values copied out of sd-bus's messages (which must not cross threads) into `ValeurDBus`, within a
// budget per message: a message that brings more is refused whole, before anything keeps it, so that a
// player's 10 MB title is not carried on to the tracker.

#include "plateforme/BusSession.hpp"
#include "plateforme/ValeurDBus.hpp"

#include <sdbus-c++/Types.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace AuralinPlateforme {

class BudgetDBus {
public:
    // What one message may bring: far more than any player's metadata, far less than a flood could pile up.
    static constexpr std::size_t tailleMax = 1024 * 1024;

    // Charges `octets`; throws sdbus::Error `ErreursDBus::tropVolumineux` past the budget.
    void preleve(std::size_t octets);
    // Charges a text and the cost of one value, so that a million empty entries are refused too.
    void preleve(const std::string& texte);
    // What the message brought so far.
    std::size_t utilise() const noexcept { return tailleMax - reste_; }

private:
    std::size_t reste_ = tailleMax;
};

// Any value: its signature, and its content for the signatures `ValeurDBus` keeps. Dictionaries ("a{sv}")
// are copied two levels deep (properties, then MPRIS's Metadata inside them), deeper ones keep no content.
ValeurDBus copieVariant(const sdbus::Variant& variante, BudgetDBus& budget);
std::shared_ptr<const DictionnaireDBus> copieDictionnaire(const std::map<std::string, sdbus::Variant>& entrees,
                                                          BudgetDBus& budget);
// Charges a value copied another way (an argument read straight from its message).
void compte(const ValeurDBus& valeur, BudgetDBus& budget);

} // namespace AuralinPlateforme
