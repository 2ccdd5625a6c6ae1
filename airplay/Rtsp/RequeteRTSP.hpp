#pragma once
// One request of a control exchange.

#include "airplay/Rtsp/EntetesRTSP.hpp"
#include "airplay/Commun/Octets.hpp"
#include "airplay/Rtsp/ProtocoleRTSP.hpp"
#include "airplay/Plist/ValeurPlist.hpp"

#include <cstdint>
#include <string>

namespace AuralinAirPlay {

struct RequeteRTSP {
    std::string methode;
    std::string url;
    std::string protocole;
    EntetesRTSP entetes;
    Octets corps;
    // Whether the client numbers it with a CSeq header; a request read from the wire is numbered exactly
    // when it carries one.
    bool numerotee;
    // The largest body its response may carry: what receivers send is a few kilobytes at most, and a reply
    // never costs more than this much of buffer, whoever sends it.
    std::int64_t corpsReponseMax = corpsReponseParDefaut;

    static constexpr std::int64_t corpsReponseParDefaut = 65'536;
    // A device information answer, the largest a receiver sends.
    static constexpr std::int64_t corpsInfoMax = 262'144;

    // GET /info, numbered, whose answer may carry up to `corpsInfoMax` bytes.
    static RequeteRTSP info() {
        RequeteRTSP requete("GET", "/info");
        requete.corpsReponseMax = corpsInfoMax;
        return requete;
    }

    RequeteRTSP(std::string methode, std::string url,
                std::string protocole = std::string(ProtocoleRTSP::rtsp), EntetesRTSP entetes = {},
                Octets corps = {}, bool numerotee = true)
        : methode(std::move(methode)), url(std::move(url)), protocole(std::move(protocole)),
          entetes(std::move(entetes)), corps(std::move(corps)), numerotee(numerotee) {}

    // Content-Length is set from the body, and left out for an empty one, whatever `entetes` says.
    Octets encode() const;

    // The body becomes the dictionary as a binary property list; unchanged when encoding it fails.
    void metCorpsPlist(const DictionnairePlist& dictionnaire);
    DictionnairePlist plist() const;

    friend bool operator==(const RequeteRTSP&, const RequeteRTSP&) = default;
};

} // namespace AuralinAirPlay
