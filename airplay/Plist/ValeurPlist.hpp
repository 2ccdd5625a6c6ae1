#pragma once
// One value of a property list: text, whole number, real, truth value, bytes, date, list or dictionary
// with text keys. Truth values stay distinct from the numbers 0 and 1, and whole numbers cover both the
// signed and the unsigned 64-bit ranges.

#include "airplay/Commun/Octets.hpp"

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace AuralinAirPlay {

// An instant as property lists store it: seconds since 2001-01-01 00:00:00 UTC.
struct DatePlist {
    double secondesDepuis2001 = 0;
    friend bool operator==(const DatePlist&, const DatePlist&) = default;
};

class ValeurPlist {
public:
    using Tableau = std::vector<ValeurPlist>;
    using Dictionnaire = std::map<std::string, ValeurPlist, std::less<>>;
    // A whole number is held as std::int64_t whenever it fits, so that equal numbers compare equal
    // whatever type they were built from; std::uint64_t holds only the values above INT64_MAX.
    using Variante = std::variant<bool, std::int64_t, std::uint64_t, double, std::string, Octets, DatePlist,
                                  Tableau, Dictionnaire>;

    ValeurPlist(bool v) : valeur_(v) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) ValeurPlist(T v) : valeur_(entier(v)) {}
    ValeurPlist(double v) : valeur_(v) {}
    ValeurPlist(std::string v) : valeur_(std::move(v)) {}
    ValeurPlist(std::string_view v) : valeur_(std::string(v)) {}
    ValeurPlist(const char* v) : valeur_(std::string(v)) {}
    ValeurPlist(Octets v) : valeur_(std::move(v)) {}
    ValeurPlist(DatePlist v) : valeur_(v) {}
    ValeurPlist(Tableau v) : valeur_(std::move(v)) {}
    ValeurPlist(Dictionnaire v) : valeur_(std::move(v)) {}

    const Variante& variante() const noexcept { return valeur_; }
    template <typename T> const T* si() const noexcept { return std::get_if<T>(&valeur_); }
    template <typename T> T* si() noexcept { return std::get_if<T>(&valeur_); }

    // The whole number as a signed or unsigned 64-bit value, when it is one and fits.
    std::optional<std::int64_t> entierSigne() const noexcept;
    std::optional<std::uint64_t> entierNonSigne() const noexcept;

    friend bool operator==(const ValeurPlist&, const ValeurPlist&) = default;

private:
    template <std::integral T> static Variante entier(T v) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t))
            if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return static_cast<std::uint64_t>(v);
        return static_cast<std::int64_t>(v);
    }

    Variante valeur_;
};

using DictionnairePlist = ValeurPlist::Dictionnaire;

} // namespace AuralinAirPlay
