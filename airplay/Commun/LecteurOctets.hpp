#pragma once
// A cursor that reads one message from front to back; a message too short for a read is reported as
// messageIllisible and leaves the position where it was.

#include "airplay/Commun/Octets.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

namespace AuralinAirPlay {

class LecteurOctets {
public:
    explicit LecteurOctets(OctetsVue donnee) : donnee_(donnee.begin(), donnee.end()) {}

    const Octets& donnee() const noexcept { return donnee_; }
    std::size_t position() const noexcept { return position_; }
    std::size_t restant() const noexcept { return donnee_.size() - position_; }
    bool estFini() const noexcept { return position_ == donnee_.size(); }

    template <EntierFixe T> T lit(OrdreOctets ordre) {
        verifie(static_cast<std::ptrdiff_t>(sizeof(T)));
        const T valeur = *AuralinAirPlay::lit<T>(donnee_, static_cast<std::ptrdiff_t>(position_), ordre);
        position_ += sizeof(T);
        return valeur;
    }
    Octets litOctets(std::ptrdiff_t n);
    Octets litReste();
    void saute(std::ptrdiff_t n);

private:
    // Throws messageIllisible unless `n` bytes (n ≥ 0) remain.
    void verifie(std::ptrdiff_t n) const;

    Octets donnee_;
    std::size_t position_ = 0;
};

} // namespace AuralinAirPlay
