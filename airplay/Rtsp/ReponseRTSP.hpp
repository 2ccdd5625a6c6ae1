#pragma once
// One response of a control exchange.

#include "airplay/Rtsp/EntetesRTSP.hpp"
#include "airplay/Commun/Octets.hpp"
#include "airplay/Rtsp/ProtocoleRTSP.hpp"
#include "airplay/Plist/ValeurPlist.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace AuralinAirPlay {

struct ReponseRTSP {
    std::string protocole;
    int statut;
    std::string raison;
    EntetesRTSP entetes;
    Octets corps;

    // Status 0, no reason: what a response holds before it is read (asynchronous results need one).
    ReponseRTSP() : ReponseRTSP(0, "") {}
    explicit ReponseRTSP(int statut, std::string raison = "OK",
                         std::string protocole = std::string(ProtocoleRTSP::rtsp), EntetesRTSP entetes = {},
                         Octets corps = {})
        : protocole(std::move(protocole)), statut(statut), raison(std::move(raison)),
          entetes(std::move(entetes)), corps(std::move(corps)) {}

    bool estReussie() const noexcept { return statut >= 200 && statut <= 299; }
    // The CSeq header as a decimal number, blanks and tabs around it ignored; none when absent or unreadable.
    std::optional<std::int64_t> cseq() const;

    // Content-Length is always written, "0" for an empty body.
    Octets encode() const;

    void metCorpsPlist(const DictionnairePlist& dictionnaire);
    DictionnairePlist plist() const;

    friend bool operator==(const ReponseRTSP&, const ReponseRTSP&) = default;
};

} // namespace AuralinAirPlay
