#include "airplay/Commun/Journal.hpp"

#include "fondation/CasseASCII.hpp"
#include "fondation/Caracteres.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Nombres.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace AuralinAirPlay {

std::optional<NiveauJournal> niveauJournalDepuisBrut(int brut) noexcept {
    if (brut < 0 || brut > 2) return std::nullopt;
    return static_cast<NiveauJournal>(brut);
}

namespace Journal {

namespace {

using Auralin::HorlogeContinue;
using Auralin::Instant;

std::atomic<NiveauJournal> niveauCourant{NiveauJournal::normal};

constexpr std::string_view adresseMasquee = "<adresse masquée>";

bool estHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool hexSur(std::string_view texte, std::size_t debut, std::size_t n) {
    return debut + n <= texte.size() && std::all_of(texte.begin() + debut, texte.begin() + debut + n, estHex);
}

// Word boundaries as the ICU regular expressions of the masking patterns see them: a boundary lies between
// a word character and a non-word one, combining marks and format characters are looked through, and no
// boundary falls just before one of them.
bool estTransparent(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR;
}

bool estCaractereDeMot(UChar32 c) {
    const auto type = u_charType(c);
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 ||
           type == U_DECIMAL_DIGIT_NUMBER || type == U_CONNECTOR_PUNCTUATION || c == 0x200C || c == 0x200D;
}

bool estFrontiereDeMot(std::string_view texte, std::size_t position) {
    const auto* octets = reinterpret_cast<const uint8_t*>(texte.data());
    const auto taille = static_cast<int32_t>(texte.size());
    bool motApres = false;
    if (position < texte.size()) {
        int32_t i = static_cast<int32_t>(position);
        UChar32 c = 0;
        U8_NEXT(octets, i, taille, c);
        if (c >= 0 && estTransparent(c)) return false;
        motApres = c >= 0 && estCaractereDeMot(c);
    }
    bool motAvant = false;
    for (int32_t i = static_cast<int32_t>(position); i > 0;) {
        UChar32 c = 0;
        U8_PREV(octets, 0, i, c);
        if (c >= 0 && estTransparent(c)) continue;
        motAvant = c >= 0 && estCaractereDeMot(c);
        break;
    }
    return motAvant != motApres;
}

// One left-to-right pass: wherever `longueurDe` recognises a match at a position, it is replaced.
template <typename Reconnait, typename Remplace>
std::string remplaceTout(std::string_view texte, Reconnait longueurDe, Remplace remplacement) {
    std::string sortie;
    sortie.reserve(texte.size());
    for (std::size_t i = 0; i < texte.size();) {
        if (const std::size_t n = longueurDe(texte, i)) {
            sortie += remplacement;
            i += n;
        } else {
            sortie.push_back(texte[i++]);
        }
    }
    return sortie;
}

// aa:bb:cc:dd:ee:ff
std::size_t adresseAvecDeuxPoints(std::string_view t, std::size_t i) {
    for (std::size_t paire = 0; paire < 6; ++paire) {
        const std::size_t p = i + paire * 3;
        if (!hexSur(t, p, 2)) return 0;
        if (paire < 5 && (p + 2 >= t.size() || t[p + 2] != ':')) return 0;
    }
    return 17;
}

// \b + 12 hex digits + "@", the prefix of a RAOP service name.
std::size_t prefixeServiceRaop(std::string_view t, std::size_t i) {
    if (!hexSur(t, i, 12) || !estFrontiereDeMot(t, i) || i + 12 >= t.size() || t[i + 12] != '@') return 0;
    return 13;
}

// "-" + 12 hex digits + \b, the suffix of a device name.
std::size_t suffixeNomAppareil(std::string_view t, std::size_t i) {
    if (t[i] != '-' || !hexSur(t, i + 1, 12) || !estFrontiereDeMot(t, i + 13)) return 0;
    return 13;
}

// One write per record, so that lines of concurrent writers never mix. A record that cannot be written is
// dropped; when standard error is a pipe whose reader has gone, the SIGPIPE of that write is blocked and
// consumed on this thread, so that it cannot end the process.
void ecrisSurErreurStandard(std::string_view ligne) {
    // Writing a record must not change what the caller reads in errno next.
    const int errnoAppelant = errno;
    sigset_t pipe{};
    sigset_t precedents{};
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &precedents);
    sigset_t enAttente{};
    sigpending(&enAttente);
    const bool dejaEnAttente = sigismember(&enAttente, SIGPIPE) == 1;

    ssize_t ecrits = 0;
    while ((ecrits = ::write(STDERR_FILENO, ligne.data(), ligne.size())) < 0 && errno == EINTR) {
    }
    if (ecrits < 0 && errno == EPIPE && !dejaEnAttente) {
        const timespec immediat{};
        while (sigtimedwait(&pipe, nullptr, &immediat) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &precedents, nullptr);
    errno = errnoAppelant;
}

// "<12 octets masqués>", built by appending: GCC 12 at -O3 takes `"<" + std::string` (an insertion at the
// front of the temporary) for an overlapping copy and warns (-Wrestrict), a known false positive of its.
std::string remplacant(std::size_t nombre, std::string_view unite) {
    std::string texte = "<";
    texte += Auralin::texteEntier(static_cast<std::int64_t>(nombre));
    texte += ' ';
    texte += unite;
    texte += " masqués>";
    return texte;
}

Instant origine() {
    static const Instant premiere = HorlogeContinue::now();
    return premiere;
}

} // namespace

NiveauJournal niveau() noexcept { return niveauCourant.load(std::memory_order_relaxed); }
void regleNiveau(NiveauJournal niveau) noexcept { niveauCourant.store(niveau, std::memory_order_relaxed); }

std::string masque(std::string_view texte) {
    return remplacant(Auralin::nombreDeCaracteres(texte), "caractères");
}

std::string masque(OctetsVue octets) { return remplacant(octets.size(), "octets"); }

bool estSensible(std::string_view cle) {
    const auto minuscule = Auralin::minusculesASCII(cle);
    return std::find(clesSensibles.begin(), clesSensibles.end(), minuscule) != clesSensibles.end();
}

std::string echappeControles(std::string_view texte) {
    const auto* octets = reinterpret_cast<const uint8_t*>(texte.data());
    const auto taille = static_cast<int32_t>(texte.size());
    std::string sortie;
    sortie.reserve(texte.size());
    for (int32_t i = 0; i < taille;) {
        const int32_t debut = i;
        UChar32 c = 0;
        U8_NEXT(octets, i, taille, c);
        char echappe[8];
        if (c < 0 || !u_iscntrl(c))
            sortie.append(texte.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(i - debut)));
        else if (c == '\n')
            sortie += "\\n";
        else if (c == '\r')
            sortie += "\\r";
        else if (c == '\t')
            sortie += "\\t";
        else if (c < 0x100)
            sortie.append(echappe, static_cast<std::size_t>(std::snprintf(echappe, sizeof echappe, "\\x%02X", c)));
        else
            sortie.append(echappe, static_cast<std::size_t>(std::snprintf(echappe, sizeof echappe, "\\u%04X", c)));
    }
    return sortie;
}

std::string masqueAdressesMaterielles(std::string_view texte) {
    std::string sortie = remplaceTout(texte, adresseAvecDeuxPoints, adresseMasquee);
    sortie = remplaceTout(sortie, prefixeServiceRaop, std::string(adresseMasquee) + "@");
    return remplaceTout(sortie, suffixeNomAppareil, "-" + std::string(adresseMasquee));
}

std::string assainis(std::string_view message) {
    return echappeControles(masqueAdressesMaterielles(message));
}

namespace interne {

bool aEcrire(NiveauJournal niveau) noexcept {
    return static_cast<int>(Journal::niveau()) >= static_cast<int>(niveau);
}

void ecrisLigne(std::string_view categorie, std::string message) noexcept {
    try {
        const Instant debut = origine();
        const std::chrono::duration<double> ecoule = HorlogeContinue::now() - debut;
        std::string ligne = Auralin::texteFixe(ecoule.count(), 9, 3);
        ligne += " [";
        ligne += categorie;
        ligne += "] ";
        ligne += assainis(message);
        ligne += '\n';
        ecrisSurErreurStandard(ligne);
    } catch (...) {
    }
}

} // namespace interne
} // namespace Journal
} // namespace AuralinAirPlay
