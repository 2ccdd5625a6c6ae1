#pragma once
// The outcome of one "GET /info" read.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Decouverte/DecouverteInfo.hpp"

#include <variant>

namespace AuralinAirPlay {

class DecouverteLecture {
public:
    // The device answered and its answer was read.
    static DecouverteLecture lue(DecouverteInfo info) { return DecouverteLecture(std::move(info)); }
    // The connection opened, but the request failed or its answer was not a readable property list.
    static DecouverteLecture muette(ErreurAirPlay erreur) { return DecouverteLecture(Muette{std::move(erreur)}); }
    // The connection did not open.
    static DecouverteLecture injoignable(ErreurAirPlay erreur) {
        return DecouverteLecture(Injoignable{std::move(erreur)});
    }

    const DecouverteInfo* info() const noexcept { return std::get_if<DecouverteInfo>(&valeur_); }
    bool estMuette() const noexcept { return std::holds_alternative<Muette>(valeur_); }
    bool estInjoignable() const noexcept { return std::holds_alternative<Injoignable>(valeur_); }
    // The failure of a read that is muette or injoignable.
    const ErreurAirPlay* erreur() const noexcept {
        if (const auto* m = std::get_if<Muette>(&valeur_)) return &m->erreur;
        if (const auto* i = std::get_if<Injoignable>(&valeur_)) return &i->erreur;
        return nullptr;
    }

private:
    struct Muette {
        ErreurAirPlay erreur;
    };
    struct Injoignable {
        ErreurAirPlay erreur;
    };
    template <typename T> explicit DecouverteLecture(T valeur) : valeur_(std::move(valeur)) {}

    std::variant<DecouverteInfo, Muette, Injoignable> valeur_;
};

} // namespace AuralinAirPlay
