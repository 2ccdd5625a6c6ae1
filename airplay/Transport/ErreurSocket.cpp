#include "airplay/Transport/ErreurSocket.hpp"

#include <cerrno>
#include <system_error>

namespace AuralinAirPlay {

ErreurAirPlay erreurSocket(int numero, std::string_view appel) {
    switch (numero) {
    case EADDRNOTAVAIL:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return ErreurAirPlay::introuvable();
    case ECONNREFUSED:
        return ErreurAirPlay::connexionRefusee();
    case ETIMEDOUT:
        return ErreurAirPlay::delaiDepasse();
    case EPIPE:
    case ECONNABORTED:
    case ECONNRESET:
    case ENOTCONN:
    case ECANCELED:
        return ErreurAirPlay::connexionPerdue();
    default:
        return ErreurAirPlay::reseau(appel.empty() ? texteErrno(numero)
                                                   : std::string(appel) + " : " + texteErrno(numero));
    }
}

std::string texteErrno(int numero) {
    return std::error_code(numero, std::system_category()).message();
}

} // namespace AuralinAirPlay
