/*
 * Writes a room's sending figures with ICU's number formatter, then sets them into the sentence
 * from `t` as ready-made texts.
 */
#include "app/Etat/TextesStatistiques.hpp"

#include "app/Etat/Texte.hpp"

#include <unicode/locid.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

namespace Auralin::Texte {

namespace {

using namespace icu::number;

std::string enUtf8(const FormattedNumber& nombre) {
    UErrorCode statut = U_ZERO_ERROR;
    std::string texte;
    nombre.toString(statut).toUTF8String(texte);
    // A formatting error gives an empty text rather than a partial one.
    return U_SUCCESS(statut) ? texte : std::string();
}

} // namespace

std::string statistiques(std::int64_t paquetsEnvoyes, double tauxReemission) {
    if (paquetsEnvoyes < 1) return t("No packets sent yet");
    const auto formateur = NumberFormatter::withLocale(icu::Locale(locale().c_str()));
    UErrorCode statut = U_ZERO_ERROR;
    const auto paquets = enUtf8(formateur.formatInt(paquetsEnvoyes, statut));
    // The percent unit only adds the sign, so the scale must multiply by 100: 0.0025 becomes
    // 0.25%. A tiny rate still gets two decimals, so 0.00001 reads 0.00% and stays distinct from a
    // true 0%.
    const auto taux = enUtf8(formateur.unit(icu::MeasureUnit::getPercent())
                                 .scale(Scale::powerOfTen(2))
                                 .precision(Precision::fixedFraction(tauxReemission == 0 ? 0 : 2))
                                 .formatDouble(tauxReemission, statut));
    return t("Packets: %@ · Resent: %@", {paquets, taux});
}

} // namespace Auralin::Texte
