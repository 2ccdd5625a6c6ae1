/*
 * Checks how texteAffiche() prepares a name for display. Line breaks and tabs become spaces, other
 * control characters and the codes that force or isolate a text direction become the replacement
 * character, and everything else is kept.
 */
#include "app/Panneau/TexteAffiche.hpp"

#include <gtest/gtest.h>

using namespace Auralin;

namespace {

TEST(TexteAffiche, lesControlesNeDeformentPasLeNom) {
    const QString remplace(QChar::ReplacementCharacter);
    // Replacement goes character by character: "\r\n" leaves two spaces, and an escape sequence
    // loses its escape character but keeps "[31m" as visible text.
    const std::vector<std::pair<QString, QString>> cas{
        {QStringLiteral("Salon"), QStringLiteral("Salon")},
        {QStringLiteral("Cuisine\nÉtage\r\n"), QStringLiteral("Cuisine Étage  ")},
        {QStringLiteral("Bureau\u2028Haut\tx"), QStringLiteral("Bureau Haut x")},
        {QStringLiteral("a\u0007b\u001b[31m"), QStringLiteral("a") + remplace + u'b' + remplace + "[31m"},
        {QStringLiteral("\u202Eevil\u202C"), remplace + "evil" + remplace},
        {QStringLiteral("x\u2066y\u2069\u2067z"), u'x' + remplace + u'y' + remplace + remplace + u'z'},
        {QStringLiteral("\u0085\u009B"), QStringLiteral(" ") + remplace},
        // Letters of right-to-left scripts and their direction marks, emoji with joiners and accents stay as
        // they are.
        {QStringLiteral("غرفة 👩‍👩‍👧 é"), QStringLiteral("غرفة 👩‍👩‍👧 é")},
        {QStringLiteral("\u200Fأغنية (2)\u200F \u061C١٢\u200E: live"),
         QStringLiteral("\u200Fأغنية (2)\u200F \u061C١٢\u200E: live")},
    };
    for (const auto& [nom, attendu] : cas)
        EXPECT_EQ(texteAffiche(nom), attendu) << nom.toStdString();
}

} // namespace
