#include "app/Panneau/TexteAffiche.hpp"

namespace Auralin {

namespace {

bool estSautOuTabulation(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// Embeddings, overrides and isolates (U+202A…U+202E, U+2066…U+2069): each opens a scope of direction that
// the text need not close, and that would reorder what is shown after it. The direction marks (U+200E, U+200F,
// U+061C) stay: right-to-left titles carry them to place their punctuation and digits, and each acts only as
// one invisible letter of its direction.
bool estControleDeSens(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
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
