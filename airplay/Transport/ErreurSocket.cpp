/*
 * Turns the errno of a failed socket call into a library error, so callers can react to a kind of
 * failure instead of a number. Errors without a kind of their own carry a text built from the
 * call's name and the system's message.
 */
#include "airplay/Transport/ErreurSocket.hpp"

#include "airplay/Commun/Journal.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <system_error>

namespace AuralinAirPlay {

namespace {

// "plus aucun descripteur de fichier libre : …", with the limit that was reached.
std::string penurieDescripteurs(int numero) {
    std::string texte = "plus aucun descripteur de fichier libre : ";
    rlimit limite{};
    // `getrlimit` knows only this process's limit, so it is not asked about a system-wide
    // shortage. A limit of 1024 gives "sa limite de 1024 descripteurs".
    if (numero == ENFILE)
        texte += "le système entier a atteint sa limite";
    else if (::getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY)
        texte += "le programme a atteint sa limite de " + std::to_string(limite.rlim_cur) + " descripteurs";
    else
        texte += "le programme a atteint sa limite";
    return texte + " (" + texteErrno(numero) + ")";
}

} // namespace

ErreurAirPlay erreurSocket(int numero, std::string_view appel) {
    const std::string prefixe = appel.empty() ? std::string() : std::string(appel) + " : ";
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
    // Closing a socket cancels its pending operations, which then report this.
    case ECANCELED:
        return ErreurAirPlay::connexionPerdue();
    case EMFILE:
    case ENFILE: {
        const std::string detail = prefixe + penurieDescripteurs(numero);
        Journal::erreur("descripteurs", detail);
        return ErreurAirPlay::reseau(detail);
    }
    default:
        return ErreurAirPlay::reseau(prefixe + texteErrno(numero));
    }
}

std::string texteErrno(int numero) {
    // Unlike `strerror`, this returns a string of its own, with no buffer shared between threads.
    return std::error_code(numero, std::system_category()).message();
}

} // namespace AuralinAirPlay
