#pragma once
// The outcome of an operation on the audio path, which never throws: a value or the failure it met.

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace AuralinAirPlay {

template <typename T> class [[nodiscard]] ResultatAudio {
public:
    ResultatAudio(T valeur) noexcept(std::is_nothrow_move_constructible_v<T>)
        : contenu_(std::in_place_index<0>, std::move(valeur)) {}
    ResultatAudio(ErreurAirPlay echec) noexcept : contenu_(std::in_place_index<1>, std::move(echec)) {}

    bool estReussi() const noexcept { return contenu_.index() == 0; }
    // Only on success.
    const T& valeur() const noexcept { return *std::get_if<0>(&contenu_); }
    // Only on failure.
    const ErreurAirPlay& echec() const noexcept { return *std::get_if<1>(&contenu_); }

private:
    std::variant<T, ErreurAirPlay> contenu_;
};

// For operations that give nothing back: no value, or the failure.
using EchecAudio = std::optional<ErreurAirPlay>;

} // namespace AuralinAirPlay
