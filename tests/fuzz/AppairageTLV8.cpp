// Pair-setup bodies from any speaker on the network: decoding either fails with messageIllisible or gives a
// list whose summary and lookups work and whose encoding loses no byte when decoded again. (The list itself
// may change: a value whose length is a multiple of 255 absorbs a following value of its type.)

#include "airplay/Appairage/AppairageTLV8.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace AuralinAirPlay;

namespace {

// Every value byte with its type, in order.
std::vector<std::pair<std::uint8_t, std::uint8_t>> aplatie(const AppairageTLV8& liste) {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> octets;
    for (const auto& element : liste.elements())
        for (const std::uint8_t octet : element.valeur)
            octets.emplace_back(element.type, octet);
    return octets;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    AppairageTLV8 liste;
    try {
        liste = AppairageTLV8::decode(OctetsVue(donnees, taille));
    } catch (const ErreurAirPlay& e) {
        if (e.cas() != ErreurAirPlay::Cas::messageIllisible) std::abort();
        return 0;
    }
    if (aplatie(AppairageTLV8::decode(liste.encode())) != aplatie(liste)) std::abort();
    if (liste.resume().empty() != liste.elements().empty()) std::abort();
    for (const auto genre : {AppairageTLV8::Genre::seqNo, AppairageTLV8::Genre::error}) {
        const auto valeur = liste.valeur(genre);
        if (liste.octet(genre).has_value() != (valeur && valeur->size() == 1)) std::abort();
    }
    return 0;
}
