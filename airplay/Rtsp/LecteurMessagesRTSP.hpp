#pragma once
// Cuts complete RTSP/HTTP messages out of the bytes received on one connection or channel. A message is
// its head (start line and headers, up to CR LF CR LF) and a body of Content-Length bytes. The reader
// bounds what a peer can make it hold: 65,536 bytes of head without its end, 16,777,216 bytes of body, or
// less for a response whose request says so.
// A framing failure leaves the buffer as it was, so it repeats: the owner ends the connection.

#include "airplay/Commun/Octets.hpp"
#include "airplay/Rtsp/ReponseRTSP.hpp"
#include "airplay/Rtsp/RequeteRTSP.hpp"

#include <cstddef>
#include <optional>

namespace AuralinAirPlay {

class LecteurMessagesRTSP {
public:
    static constexpr std::size_t enteteMax = 65'536;
    static constexpr std::int64_t corpsMax = 16'777'216;

    void ajoute(OctetsVue octets);

    // The next complete message at the front of the buffer, taken out of it; none while it is incomplete.
    // Fail with messageIllisible; a message whose start line is unreadable is still taken out. A response
    // announcing a body over `corpsMaxReponse` fails at once, before any of it is held.
    std::optional<ReponseRTSP> reponseSuivante(std::int64_t corpsMaxReponse = corpsMax);
    std::optional<RequeteRTSP> requeteSuivante();

    // Every buffered byte, for a reader that takes over the stream after a change of its form.
    Octets retireTout();
    std::size_t octetsEnAttente() const noexcept { return tampon_.size(); }

private:
    struct Message {
        std::string ligneDeDepart;
        EntetesRTSP entetes;
        Octets corps;
    };
    std::optional<Message> messageSuivant(std::int64_t corpsMaxMessage);

    Octets tampon_;
};

} // namespace AuralinAirPlay
