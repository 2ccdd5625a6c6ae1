#pragma once
// shairport-sync as the room "Cuisine" of the state's end-to-end tests: the receiver in its namespace, this
// process's system bus pointed at its private one, and the "_airplay" record of its id beside its own
// AirPlay 1 service, announced with the avahi service file users are given.

#include "tests/commun/AnnonceAvahi.hpp"
#include "tests/commun/BusSystemePrive.hpp"
#include "tests/commun/PairShairport.hpp"

#include <string>

namespace AuralinTests {

class CuisineShairport {
public:
    explicit CuisineShairport(bool volumeFixe = false)
        : shairport(volumeFixe), bus_(shairport.valeur("BUS")), prefixe_(prefixeRaop()),
          annonce_(shairport, "Cuisine", shairport.port(), id()) {}

    // Whether shairport-sync's AirPlay 1 service was seen, which gives the id.
    bool vue() const { return prefixe_.size() == 12; }
    // The speaker's id, as the "_airplay" record gives it.
    std::string id() const { return avecDeuxPoints(prefixe_); }

    PairShairport shairport;

private:
    BusSystemePrive bus_;
    std::string prefixe_;
    AnnonceAirPlay annonce_;
};

} // namespace AuralinTests
