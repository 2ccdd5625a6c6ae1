#include "plateforme/ComparaisonTextes.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace AuralinPlateforme {
namespace {

icu::UnicodeString enUnicode(std::string_view texte) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(texte.data(), static_cast<int32_t>(texte.size())));
}

// The user's locale; the C or POSIX locale of a bare environment maps to ICU's en_US_POSIX, whose
// collation sorts every capital before every small letter: the root collation stands in for it.
icu::Locale localeUtilisateur() {
    const auto locale = icu::Locale::getDefault();
    return std::string_view(locale.getName()) == "en_US_POSIX" ? icu::Locale::getRoot() : locale;
}

// A collator of the user's locale with numeric ordering, at the given strength. Collators are kept per
// thread: ICU does not promise that one instance may be used from several threads at once.
std::unique_ptr<icu::Collator> collateur(icu::Collator::ECollationStrength force) {
    UErrorCode statut = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> resultat(icu::Collator::createInstance(localeUtilisateur(), statut));
    if (U_FAILURE(statut)) {
        statut = U_ZERO_ERROR;
        resultat.reset(icu::Collator::createInstance(icu::Locale::getRoot(), statut));
    }
    if (!resultat) return nullptr;
    resultat->setStrength(force);
    resultat->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, statut);
    return resultat;
}

int compare(const icu::Collator* collateur, const icu::UnicodeString& a, const icu::UnicodeString& b) {
    if (!collateur) return a.compare(b);
    UErrorCode statut = U_ZERO_ERROR;
    return static_cast<int>(collateur->compare(a, b, statut));
}

// Decomposed, without its combining marks, case-folded.
icu::UnicodeString plie(std::string_view texte) {
    UErrorCode statut = U_ZERO_ERROR;
    const auto* nfd = icu::Normalizer2::getNFDInstance(statut);
    auto decompose = U_SUCCESS(statut) ? nfd->normalize(enUnicode(texte), statut) : enUnicode(texte);
    icu::UnicodeString sansMarques;
    for (int32_t i = 0; i < decompose.length();) {
        const UChar32 point = decompose.char32At(i);
        if (u_charType(point) != U_NON_SPACING_MARK) sansMarques.append(point);
        i += U16_LENGTH(point);
    }
    sansMarques.foldCase();
    return sansMarques;
}

} // namespace

int compareNaturellement(std::string_view a, std::string_view b) {
    // The identical pass only breaks the ties that the secondary one leaves.
    if (const int ordre = compareNaturellementSansDepartage(a, b); ordre != 0) return ordre;
    thread_local const auto complet = collateur(icu::Collator::IDENTICAL);
    return compare(complet.get(), enUnicode(a), enUnicode(b));
}

int compareNaturellementSansDepartage(std::string_view a, std::string_view b) {
    // Secondary strength sets case and width aside.
    thread_local const auto secondaire = collateur(icu::Collator::SECONDARY);
    return compare(secondaire.get(), enUnicode(a), enUnicode(b));
}

bool egauxSansCasseNiAccents(std::string_view a, std::string_view b) { return plie(a) == plie(b); }

std::string enMajuscules(std::string_view texte) {
    std::string resultat;
    enUnicode(texte).toUpper(icu::Locale::getRoot()).toUTF8String(resultat);
    return resultat;
}

} // namespace AuralinPlateforme
