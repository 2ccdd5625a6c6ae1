#include "airplay/Commun/Journal.hpp"

#include "fondation/HorlogeContinue.hpp"
#include "fondation/Nombres.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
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

// A word character as regular expressions' \b sees it: letters, marks, decimal digits and connectors.
bool estCaractereDeMot(UChar32 c) {
    if (c < 0) return false;
    const auto type = u_charType(c);
    return u_isUAlphabetic(c) || type == U_NON_SPACING_MARK || type == U_DECIMAL_DIGIT_NUMBER ||
           type == U_CONNECTOR_PUNCTUATION || c == 0x200C || c == 0x200D;
}

bool motAvant(std::string_view texte, std::size_t position) {
    if (position == 0) return false;
    int32_t i = static_cast<int32_t>(position);
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const uint8_t*>(texte.data()), 0, i, c);
    return estCaractereDeMot(c);
}

bool motApres(std::string_view texte, std::size_t position) {
    if (position >= texte.size()) return false;
    int32_t i = static_cast<int32_t>(position);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(texte.data()), i, static_cast<int32_t>(texte.size()), c);
    return estCaractereDeMot(c);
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
    if (motAvant(t, i) || !hexSur(t, i, 12) || i + 12 >= t.size() || t[i + 12] != '@') return 0;
    return 13;
}

// "-" + 12 hex digits + \b, the suffix of a device name.
std::size_t suffixeNomAppareil(std::string_view t, std::size_t i) {
    if (t[i] != '-' || !hexSur(t, i + 1, 12) || motApres(t, i + 13)) return 0;
    return 13;
}

Instant origine() {
    static const Instant premiere = HorlogeContinue::now();
    return premiere;
}

} // namespace

NiveauJournal niveau() noexcept { return niveauCourant.load(std::memory_order_relaxed); }
void regleNiveau(NiveauJournal niveau) noexcept { niveauCourant.store(niveau, std::memory_order_relaxed); }

std::string masque(std::string_view texte) {
    UErrorCode statut = U_ZERO_ERROR;
    const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(texte.data(), static_cast<int32_t>(texte.size())));
    std::unique_ptr<icu::BreakIterator> graphemes(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), statut));
    std::size_t n = 0;
    if (U_SUCCESS(statut)) {
        graphemes->setText(unicode);
        for (auto p = graphemes->next(); p != icu::BreakIterator::DONE; p = graphemes->next()) ++n;
    } else {
        n = static_cast<std::size_t>(unicode.countChar32());
    }
    return "<" + Auralin::texteEntier(static_cast<std::int64_t>(n)) + " caractères masqués>";
}

std::string masque(OctetsVue octets) {
    return "<" + Auralin::texteEntier(static_cast<std::int64_t>(octets.size())) + " octets masqués>";
}

bool estSensible(std::string_view cle) {
    std::string minuscule(cle);
    std::transform(minuscule.begin(), minuscule.end(), minuscule.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c); });
    return std::find(clesSensibles.begin(), clesSensibles.end(), minuscule) != clesSensibles.end();
}

std::string masqueAdressesMaterielles(std::string_view texte) {
    std::string sortie = remplaceTout(texte, adresseAvecDeuxPoints, adresseMasquee);
    sortie = remplaceTout(sortie, prefixeServiceRaop, std::string(adresseMasquee) + "@");
    return remplaceTout(sortie, suffixeNomAppareil, "-" + std::string(adresseMasquee));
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
        ligne += masqueAdressesMaterielles(message);
        ligne += '\n';
        // One write per record, so that lines of concurrent writers never mix; a failed write is dropped.
        while (::write(STDERR_FILENO, ligne.data(), ligne.size()) < 0 && errno == EINTR) {
        }
    } catch (...) {
    }
}

} // namespace interne
} // namespace Journal
} // namespace AuralinAirPlay
