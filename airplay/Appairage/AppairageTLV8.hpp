#pragma once
// TLV8, the body of pair-setup messages: items of a one-byte type, a one-byte length and that many bytes,
// back to back; a value longer than 255 bytes travels as consecutive items of its type, all but the last
// holding 255 bytes. Types stay raw bytes, so unknown items survive decoding; lookups take the first one.

#include "airplay/Commun/Octets.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace AuralinAirPlay {

class AppairageTLV8 {
public:
    enum class Genre : std::uint8_t {
        method = 0,
        identifier = 1,
        salt = 2,
        publicKey = 3,
        proof = 4,
        encryptedData = 5,
        seqNo = 6,
        error = 7,
        backOff = 8,
        signature = 10,
        name = 17,
        flags = 19,
    };
    static std::optional<Genre> genreDepuisBrut(std::uint8_t brut) noexcept;

    // Names of the values of an `error` item.
    static const std::map<std::uint8_t, std::string_view> nomsErreurs;

    struct Element {
        std::uint8_t type;
        Octets valeur;
        friend bool operator==(const Element&, const Element&) = default;
    };

    AppairageTLV8() = default;
    AppairageTLV8(std::initializer_list<std::pair<Genre, Octets>> paires);

    const std::vector<Element>& elements() const noexcept { return elements_; }

    void ajoute(Genre genre, std::uint8_t octet);
    // The value of the first element of that type.
    std::optional<Octets> valeur(Genre genre) const;
    // The single byte of the first element of that type, when its value is exactly one byte long.
    std::optional<std::uint8_t> octet(Genre genre) const;

    // Pair-setup bodies hold about a dozen elements; a body that makes more is refused rather than expanded
    // (a 16 MiB body of empty items would otherwise become 8 million elements).
    static constexpr std::size_t elementsMax = 256;

    Octets encode() const;
    // Fails with messageIllisible when the body ends inside an item or makes more than `elementsMax`
    // elements; never returns a partial list.
    static AppairageTLV8 decode(OctetsVue corps);

    // One line for the log and error texts, e.g. "SeqNo=2, Salt=16 octets, PublicKey=384 octets"; cut with
    // "…" after Utf8::longueurApercu bytes, since the list may come from a peer.
    std::string resume() const;

    friend bool operator==(const AppairageTLV8&, const AppairageTLV8&) = default;

private:
    const Element* premier(Genre genre) const noexcept;

    std::vector<Element> elements_;
};

} // namespace AuralinAirPlay
