#pragma once
// The sender library's diagnostic log: one line per record on standard error, written in one write(2).
// A record reads "%9.3f [categorie] message", the seconds counted from the first record written.
// Hardware addresses never reach the log; sensitive values are written as their length.
//
// Messages are lazy: pass a callable returning std::string and it runs only when the record is written.

#include "airplay/Commun/Octets.hpp"

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace AuralinAirPlay {

enum class NiveauJournal : std::uint8_t { silencieux = 0, normal = 1, detaille = 2 };
std::optional<NiveauJournal> niveauJournalDepuisBrut(int brut) noexcept;

namespace Journal {

// Keys of announcements and property lists whose values must never appear in a log (lower case).
inline constexpr std::array<std::string_view, 18> clesSensibles{
    "pk", "deviceid", "macaddress", "pi", "psi", "gid", "pgid", "tsid", "groupuuid", "senderaddress",
    "btaddr", "serialnumber", "tightsyncuid", "clusterleaderid", "groupuid", "sessionuuid", "channelid",
    "clientuuid"};

NiveauJournal niveau() noexcept;
void regleNiveau(NiveauJournal niveau) noexcept;

// "<n caractères masqués>", n counted in user-perceived characters.
std::string masque(std::string_view texte);
// "<n octets masqués>".
std::string masque(OctetsVue octets);
bool estSensible(std::string_view cle);
std::string masqueAdressesMaterielles(std::string_view texte);
// Control characters written as escapes, so that text from a peer ("200 OK\nforged") can never end a record
// early or start a forged one: C0 and C1 controls, DEL, and the Unicode line and paragraph separators
// (ICU's u_iscntrl) become \n, \r, \t, \xHH or \uHHHH. Bytes that are not valid UTF-8 are left as they are.
std::string echappeControles(std::string_view texte);
// A message as every log of the program writes it, this one and the application's: hardware addresses
// masked, then control characters escaped.
std::string assainis(std::string_view message);

namespace interne {
bool aEcrire(NiveauJournal niveau) noexcept;
void ecrisLigne(std::string_view categorie, std::string message) noexcept;

template <typename M> std::string produit(M&& message) {
    if constexpr (std::invocable<M>)
        return std::string(std::forward<M>(message)());
    else
        return std::string(std::forward<M>(message));
}

template <typename M> void ecris(NiveauJournal niveau, std::string_view categorie, M&& message, bool erreur) noexcept {
    if (!aEcrire(niveau)) return;
    try {
        std::string texte = produit(std::forward<M>(message));
        ecrisLigne(categorie, erreur ? "erreur : " + texte : std::move(texte));
    } catch (...) {
        // A record that cannot be built (memory exhausted) is dropped: the log never fails its caller.
    }
}
} // namespace interne

template <typename M> void detail(std::string_view categorie, M&& message) noexcept {
    interne::ecris(NiveauJournal::detaille, categorie, std::forward<M>(message), false);
}
template <typename M> void info(std::string_view categorie, M&& message) noexcept {
    interne::ecris(NiveauJournal::normal, categorie, std::forward<M>(message), false);
}
template <typename M> void erreur(std::string_view categorie, M&& message) noexcept {
    interne::ecris(NiveauJournal::normal, categorie, std::forward<M>(message), true);
}

} // namespace Journal
} // namespace AuralinAirPlay
