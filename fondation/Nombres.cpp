/*
 * Converts numbers to and from text through `std::to_chars` and `std::from_chars`. For doubles,
 * the library supplies the shortest digits and exponent, and the code here places the point and
 * zeros itself. Fixed-width output borrows that routine for non-finite values. The readers give a
 * value only when the entire text was consumed.
 */
#include "fondation/Nombres.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace Auralin {

std::string texteDouble(double valeur) {
    // Non-finite values leave first: their text has no exponent for the parsing below to find.
    if (std::isnan(valeur)) return "nan";
    if (std::isinf(valeur)) return valeur < 0 ? "-inf" : "inf";

    // Shortest round-trip digits in scientific form: [-]d[.ddd]e±XX.
    char tampon[64];
    const auto fin = std::to_chars(tampon, tampon + sizeof tampon, valeur, std::chars_format::scientific).ptr;
    const std::string_view sci(tampon, static_cast<std::size_t>(fin - tampon));
    const auto posE = sci.find('e');
    std::string_view mantisse = sci.substr(0, posE);
    int exposant = 0;
    // `from_chars` rejects a leading plus, so it is skipped; a minus is kept.
    std::from_chars(sci.data() + posE + (sci[posE + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exposant);

    std::string signe;
    if (mantisse.front() == '-') {
        signe = "-";
        mantisse.remove_prefix(1);
    }
    // The digits without their point: 1.25e+01 gives "125" with exponent 1.
    std::string chiffres;
    for (char c : mantisse)
        if (c != '.') chiffres.push_back(c);

    // Exponential below 1e-4 and above 2^53, where doubles stop holding every integer.
    if (exposant < -4 || std::fabs(valeur) > 0x1p53) {
        std::string texte = signe + chiffres.substr(0, 1);
        if (chiffres.size() > 1) texte += "." + chiffres.substr(1);
        const int absolu = exposant < 0 ? -exposant : exposant;
        texte += exposant < 0 ? "e-" : "e+";
        // At least two exponent digits: 1.5e-7 becomes "1.5e-07".
        if (absolu < 10) texte += "0";
        return texte + std::to_string(absolu);
    }
    // 1.25e-03 takes two zeros after the point: "0.00125".
    if (exposant < 0) return signe + "0." + std::string(static_cast<std::size_t>(-exposant - 1), '0') + chiffres;
    const auto entiers = static_cast<std::size_t>(exposant) + 1;
    // Too few digits are filled with zeros: 1e+03 has one digit for four places, giving "1000.0".
    // Otherwise the point falls inside: "125" with two places gives "12.5".
    if (chiffres.size() <= entiers) return signe + chiffres + std::string(entiers - chiffres.size(), '0') + ".0";
    return signe + chiffres.substr(0, entiers) + "." + chiffres.substr(entiers);
}

std::string texteFixe(double valeur, int largeur, int decimales) {
    if (!std::isfinite(valeur)) {
        const std::string texte = texteDouble(valeur);
        return std::string(texte.size() < static_cast<std::size_t>(largeur) ? largeur - texte.size() : 0, ' ') +
               texte;
    }
    // The largest double has 309 integer digits; with sign and point, that leaves room for 89
    // decimals.
    char tampon[400];
    const auto fin =
        std::to_chars(tampon, tampon + sizeof tampon, valeur, std::chars_format::fixed, decimales).ptr;
    const auto longueur = static_cast<std::size_t>(fin - tampon);
    std::string texte;
    // The width is a minimum: longer text is not cut.
    if (longueur < static_cast<std::size_t>(largeur)) texte.assign(static_cast<std::size_t>(largeur) - longueur, ' ');
    texte.append(tampon, longueur);
    return texte;
}

std::string texteEntier(std::int64_t valeur) {
    // The longest value, the int64 minimum, takes 20 characters.
    char tampon[24];
    const auto fin = std::to_chars(tampon, tampon + sizeof tampon, valeur).ptr;
    return std::string(tampon, fin);
}

std::optional<std::int64_t> entierDepuisTexte(std::string_view texte) {
    std::int64_t valeur = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
    // Parsing "12a" succeeds but stops at the "a", hence the end check; overflow sets `erreur`.
    if (erreur != std::errc{} || fin != texte.data() + texte.size() || texte.empty()) return std::nullopt;
    return valeur;
}

std::optional<double> doubleDepuisTexte(std::string_view texte) {
    double valeur = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
    // "inf" and "nan" are accepted here, so a caller needing a finite number must check.
    if (erreur != std::errc{} || fin != texte.data() + texte.size() || texte.empty()) return std::nullopt;
    return valeur;
}

} // namespace Auralin
