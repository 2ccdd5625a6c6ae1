#include "app/Panneau/TexteAffiche.hpp"

namespace Auralin {

namespace {

bool estSautOuTabulation(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// Embeddings, overrides and isolates (U+202A…U+202E, U+2066…U+2069) and the marks that turn direction.
bool estControleDeSens(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

} // namespace

QString texteAffiche(const QString& texte) {
    QString affiche = texte;
    for (QChar& c : affiche) {
        if (estSautOuTabulation(c.unicode()))
            c = u' ';
        else if (c.category() == QChar::Other_Control || estControleDeSens(c.unicode()))
            c = QChar::ReplacementCharacter;
    }
    return affiche;
}

std::vector<std::string> textesAffiches(const std::vector<std::string>& noms) {
    std::vector<std::string> affiches;
    affiches.reserve(noms.size());
    for (const auto& nom : noms)
        affiches.push_back(texteAffiche(QString::fromStdString(nom)).toStdString());
    return affiches;
}

} // namespace Auralin
