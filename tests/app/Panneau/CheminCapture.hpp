#pragma once
// Where the tests save what a person checks by looking: a "captures" folder beside the test program, since
// ctest runs the programs from the source tree.

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace AuralinTests {

// The path of the screenshot `nom`.png, its folder made.
inline QString cheminCapture(const QString& nom) {
    const QString dossier = QCoreApplication::applicationDirPath() + QStringLiteral("/captures");
    QDir().mkpath(dossier);
    return dossier + u'/' + nom + QStringLiteral(".png");
}

} // namespace AuralinTests
