// The application log and the sender library's log file: private, bounded, one escaped and masked line per
// record.

#include "app/shell/Journal.hpp"
#include "app/shell/JournalSDK.hpp"
#include "app/shell/OuvertureJournalSDK.hpp"
#include "airplay/Commun/Journal.hpp"
#include "tests/app/shell/DossierTemporaire.hpp"
#include "tests/commun/CaptureJournal.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::MatchesRegex;

namespace {

// Runs the application log and the library's log against real files in a temporary folder, then
// reads those files back and compares text, modes and rotation. The application log is written
// through its own object. The library's log takes the place of file descriptor 2, so its tests
// write to standard error and use a fixture that puts the descriptor back afterwards. Where both
// logs meet, the order matters: the application log is built first, then the terminal is captured,
// then standard error is redirected.
std::vector<std::string> lignes(const fs::path& fichier) {
    std::ifstream flux(fichier);
    std::vector<std::string> resultat;
    for (std::string ligne; std::getline(flux, ligne);)
        resultat.push_back(ligne);
    return resultat;
}

// The records of a log without their time stamps.
std::vector<std::string> messages(const fs::path& fichier) {
    auto resultat = lignes(fichier);
    // A stamp such as "12:00:00.000" takes 12 characters and the space after it one more, hence
    // 13. An empty record is exactly 13 characters long and becomes "", while a shorter line would
    // make substr throw and fail the test.
    for (auto& ligne : resultat)
        ligne = ligne.substr(13);
    return resultat;
}

// Follows links, so a link gives the mode of its target. If stat fails, the zeroed structure gives
// 0, which matches none of the expected modes. The mask drops the file type and keeps the
// permission, setuid, setgid and sticky bits.
mode_t modeDe(const fs::path& chemin) {
    struct stat etat {};
    ::stat(chemin.c_str(), &etat);
    return etat.st_mode & 07777;
}

} // namespace

TEST(Journal, creeUnDossierEtUnFichierPrivesPuisAjouteUneLigneHorodateeParAppel) {
    AuralinTests::DossierTemporaire racine;
    // Neither "cache" nor "auralin" is made here, so the log has to create the missing folders
    // itself.
    const auto fichier = racine.chemin() / "cache" / "auralin" / "auralin.log";
    {
        // The block ends the first log before the file is checked and opened again, as two runs in
        // succession would do.
        Auralin::Journal journal(fichier);
        journal.ecris("=== Auralin lancée, pid 42 ===");
        // An empty message is still a record: the line holds the stamp and its trailing space,
        // which is why the second pattern below ends with a space.
        journal.ecris("");
    }
    EXPECT_EQ(modeDe(fichier.parent_path()), 0700);
    EXPECT_EQ(modeDe(fichier), 0600);
    const auto ecrites = lignes(fichier);
    ASSERT_EQ(ecrites.size(), 2u);
    EXPECT_THAT(ecrites[0], MatchesRegex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9][0-9][0-9] "
                                         "=== Auralin lancée, pid 42 ==="));
    EXPECT_THAT(ecrites[1], MatchesRegex("..:..:..\\.... "));

    // A second run appends after the earlier lines, and makes an older file and folder private again.
    ::chmod(fichier.c_str(), 0644);
    ::chmod(fichier.parent_path().c_str(), 0755);
    // The temporary lives until the end of the statement, so the file has been opened, made
    // private, appended to and closed before the next check.
    Auralin::Journal(fichier).ecris("deuxième lancement");
    EXPECT_THAT(messages(fichier), ElementsAre("=== Auralin lancée, pid 42 ===", "", "deuxième lancement"));
    EXPECT_EQ(modeDe(fichier), 0600);
    EXPECT_EQ(modeDe(fichier.parent_path()), 0700);
}

TEST(Journal, unNomVenuDuReseauNePeutPasForgerUneLigne) {
    AuralinTests::DossierTemporaire racine;
    const auto fichier = racine.chemin() / "auralin.log";
    Auralin::Journal journal(fichier);
    // Written raw, the text after the newline would read as a genuine stamped record. The newline,
    // carriage return, tab, escape character and U+2028 must come out as visible escapes on a
    // single line, while accented letters and quotation marks stay as they are.
    journal.ecris("pièce « Salon\n12:00:00.000 arrêt propre\r\t\x1b[2J\u2028 » allumée");
    EXPECT_THAT(messages(fichier),
                ElementsAre("pièce « Salon\\n12:00:00.000 arrêt propre\\r\\t\\x1B[2J\\u2028 » allumée"));
}

// A room may be named after a hardware address, or carry one: both logs mask it the same way.
TEST(Journal, uneAdresseMaterielleEstMasqueeCommeDansLeJournalDeLaBibliotheque) {
    // The cases cover pairs split by colons, twelve bare hexadecimal digits in either letter case,
    // two addresses in one message, and an address followed directly by a newline, where masking
    // and escaping must both apply.
    const std::vector<std::pair<std::string, std::string>> cas{
        {"pièce « AA:BB:CC:DD:EE:FF » : connexion", "pièce « <adresse masquée> » : connexion"},
        {"pièces vues (2) : aabbccddeeff@Salon, Salon-0123456789AB",
         "pièces vues (2) : <adresse masquée>@Salon, Salon-<adresse masquée>"},
        {"allume « 01:23:45:67:89:AB\n » : prête", "allume « <adresse masquée>\\n » : prête"},
    };
    AuralinTests::DossierTemporaire racine;
    const auto fichier = racine.chemin() / "auralin.log";
    Auralin::Journal journal(fichier);
    // The capture has to exist before the library writes its first record, since its text is
    // compared as a whole with the expected list.
    AuralinTests::CaptureJournal bibliotheque;
    std::vector<std::string> attendus;
    for (const auto& [message, attendu] : cas) {
        journal.ecris(message);
        AuralinAirPlay::Journal::info("essai", message);
        attendus.push_back(attendu);
    }
    EXPECT_EQ(messages(fichier), attendus);
    std::vector<std::string> dansLaBibliotheque;
    std::istringstream sdk(bibliotheque.texte());
    // The library puts its own prefix in front of the message, so the text is taken from after the
    // first "] ". Without that mark, npos + 2 wraps round to 1 and the leftover text fails the
    // comparison.
    for (std::string ligne; std::getline(sdk, ligne);)
        dansLaBibliotheque.push_back(ligne.substr(ligne.find("] ") + 2));
    EXPECT_EQ(dansLaBibliotheque, attendus);
}

TEST(Journal, auDelaDuPlafondLeFichierDevientLePrecedentEtUnNouveauCommence) {
    AuralinTests::DossierTemporaire racine;
    const auto fichier = racine.chemin() / "auralin.log";
    const auto precedent = racine.chemin() / "auralin.log.1";
    // Each line is 13 + 7 + 1 = 21 bytes: three fit under 70, the fourth starts a new file.
    Auralin::Journal journal(fichier, 70);
    for (const char* message : {"ligne 1", "ligne 2", "ligne 3", "ligne 4", "ligne 5", "ligne 6", "ligne 7"})
        journal.ecris(message);
    EXPECT_THAT(messages(precedent), ElementsAre("ligne 4", "ligne 5", "ligne 6"));
    EXPECT_THAT(messages(fichier), ElementsAre("ligne 7"));
    EXPECT_EQ(modeDe(fichier), 0600);

    // A file left past the cap by an earlier run is set aside at the next start.
    Auralin::Journal(fichier, 10).ecris("ligne 8");
    EXPECT_THAT(messages(precedent), ElementsAre("ligne 7"));
    EXPECT_THAT(messages(fichier), ElementsAre("ligne 8"));
}

TEST(Journal, unDossierImpossibleLaisseLeJournalMuetSansErreur) {
    AuralinTests::DossierTemporaire racine;
    // A plain file where a folder is needed makes the creation fail for any user, root included,
    // which permission bits would not do.
    std::ofstream(racine.chemin() / "fichier") << "pas un dossier";
    const auto fichier = racine.chemin() / "fichier" / "auralin" / "auralin.log";
    Auralin::Journal journal(fichier);
    journal.ecris("perdue");
    // exists answers false here instead of throwing, because a path that runs through a plain file
    // counts as not found.
    EXPECT_FALSE(fs::exists(fichier));
}

// A link in the log's place, or in its folder's, never leads a write or a change of mode elsewhere.
TEST(Journal, unLienNEstNiSuiviNiRenduPrive) {
    AuralinTests::DossierTemporaire racine;
    const auto ailleurs = racine.chemin() / "ailleurs";
    // The modes 0755 and 0644 are set by hand so that they do not depend on the umask and differ
    // from the 0700 and 0600 the log would apply. A change made through a link would then show.
    fs::create_directory(ailleurs);
    ::chmod(ailleurs.c_str(), 0755);
    const auto cle = ailleurs / "cle";
    std::ofstream(cle) << "secret\n";
    ::chmod(cle.c_str(), 0644);

    fs::create_directory(racine.chemin() / "cache");
    fs::create_symlink(cle, racine.chemin() / "cache" / "auralin.log");
    Auralin::Journal(racine.chemin() / "cache" / "auralin.log").ecris("perdue");
    // The content shows that nothing was appended through the link, and the mode that no chmod
    // went through it either.
    EXPECT_THAT(lignes(cle), ElementsAre("secret"));
    EXPECT_EQ(modeDe(cle), 0644);

    // A linked folder is the user's to keep where they like: the log goes in it, its mode stays.
    fs::create_directory_symlink(ailleurs, racine.chemin() / "lien");
    Auralin::Journal(racine.chemin() / "lien" / "auralin.log").ecris("écrite");
    EXPECT_EQ(modeDe(ailleurs), 0755);
    // Read through the real folder and not the link, which proves that the record landed in the
    // link's target.
    EXPECT_THAT(messages(ailleurs / "auralin.log"), ElementsAre("écrite"));
}

// Descriptor 2 belongs to the whole test program. SetUp keeps a duplicate of it and TearDown puts
// it back even after a failed assertion, so that later tests do not write into a deleted folder's
// file.
class JournalSDKTest : public testing::Test {
protected:
    void SetUp() override { sauvegarde_ = ::dup(STDERR_FILENO); }
    void TearDown() override {
        ::dup2(sauvegarde_, STDERR_FILENO);
        ::close(sauvegarde_);
    }
    // Writes to the descriptor itself, with no stream buffer in between, so the bytes are in the
    // file when the call returns. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    static void ecrisSurErreurStandard(const std::string& texte) {
        ASSERT_EQ(::write(STDERR_FILENO, texte.data(), texte.size()), static_cast<ssize_t>(texte.size()));
    }

private:
    int sauvegarde_ = -1;
};

TEST_F(JournalSDKTest, lErreurStandardVaDansUnFichierPriveQuiTourneAuPlafond) {
    AuralinTests::DossierTemporaire racine;
    const auto fichier = racine.chemin() / "sdk.log";
    Auralin::JournalSDK sdk(fichier, 16);
    ASSERT_TRUE(sdk.redirige());
    EXPECT_EQ(modeDe(fichier), 0600);
    ecrisSurErreurStandard("avant\n");
    // "avant" and its newline make 6 bytes, under the cap of 16. The next record adds 18, which
    // makes 24, and the following check rotates. The record that crosses the cap stays whole in
    // the old file.
    EXPECT_FALSE(sdk.tourneSiPlein());
    ecrisSurErreurStandard("un enregistrement\n");
    EXPECT_TRUE(sdk.tourneSiPlein());
    // Standard error must point to the new file after the rotation. A descriptor left on the
    // renamed one would send this line to sdk.log.1.
    ecrisSurErreurStandard("après\n");
    EXPECT_THAT(lignes(racine.chemin() / "sdk.log.1"), ElementsAre("avant", "un enregistrement"));
    EXPECT_THAT(lignes(fichier), ElementsAre("après"));
    EXPECT_EQ(modeDe(fichier), 0600);
}

TEST_F(JournalSDKTest, laSurveillanceFaitTournerLeFichierPleinUneFoisParMinute) {
    using namespace std::chrono_literals;
    AuralinTests::DossierTemporaire racine;
    const auto fichier = racine.chemin() / "sdk.log";
    Auralin::JournalSDK sdk(fichier, 16);
    AuralinTests::TempsVirtuel temps;
    auto surveillance = sdk.surveille(temps.executeur());
    ecrisSurErreurStandard("un enregistrement plein\n");
    // The 24 bytes written are already past the cap, yet nothing moves one second before the
    // minute is up: the rotation comes from the periodic check and not from the write.
    temps.avance(59s);
    EXPECT_FALSE(fs::exists(racine.chemin() / "sdk.log.1"));
    temps.avance(1s);
    // The check runs on the utility pool, in real time, while the virtual clock stands still.
    for (int essai = 0; essai < 3000 && !fs::exists(racine.chemin() / "sdk.log.1"); ++essai)
        temps.contexte().run_one_for(std::chrono::milliseconds(10));
    EXPECT_THAT(lignes(racine.chemin() / "sdk.log.1"), ElementsAre("un enregistrement plein"));
    // The watch is cancelled first because run() returns only when no work is left. Running the
    // context to its end lets the cancelled task finish while the context still exists.
    surveillance.annule();
    temps.contexte().restart();
    temps.contexte().run();
}

// A link in auralin.log's place leaves the application log off for the run: said once on the terminal, before
// standard error goes to sdk.log, and once in sdk.log. A link in sdk.log's place leaves the library's log on
// the terminal: said there. Logs that open say nothing.
TEST_F(JournalSDKTest, unJournalRefuseLeDitAuTerminal) {
    AuralinTests::DossierTemporaire racine;
    const auto lien = [&](const fs::path& chemin) {
        fs::create_directories(chemin.parent_path());
        // The target is never created, so the link dangles. Opening it for writing while following
        // links would create ailleurs.log, and the last check of the test looks for that file.
        fs::create_symlink(racine.chemin() / "ailleurs.log", chemin);
        return chemin;
    };
    const auto refusApplication = [](const fs::path& chemin) {
        return "[application] erreur : journal de l'application coupé pour toute l'exécution : " + chemin.string() +
               " est un lien symbolique, qui n'est pas suivi";
    };
    const auto refusSDK = [](const fs::path& chemin) {
        return "[application] erreur : journal de l'envoi gardé sur l'erreur standard pour toute l'exécution : " +
               chemin.string() + " est un lien symbolique, qui n'est pas suivi";
    };
    const auto a = racine.chemin() / "a";
    const auto b = racine.chemin() / "b";
    const auto c = racine.chemin() / "c";
    const auto d = racine.chemin() / "d";
    struct Cas {
        fs::path journal;
        fs::path sdk;
        std::vector<std::string> auTerminal;
        std::vector<std::string> dansSdk;
    };
    // Building the table also makes the links, so they are in place before the first log opens.
    // The four cases pair a refused or accepted application log with a refused or accepted library
    // log.
    const std::vector<Cas> cas{
        {lien(a / "auralin.log"), a / "sdk.log", {refusApplication(a / "auralin.log")},
         {refusApplication(a / "auralin.log")}},
        {b / "auralin.log", b / "sdk.log", {}, {}},
        {c / "auralin.log", lien(c / "sdk.log"), {refusSDK(c / "sdk.log")}, {}},
        {lien(d / "auralin.log"), lien(d / "sdk.log"), {refusApplication(d / "auralin.log"), refusSDK(d / "sdk.log")},
         {}},
    };
    for (const auto& [journal, journalSdk, auTerminal, dansSdk] : cas) {
        SCOPED_TRACE(journalSdk.string());
        // Built before the capture starts, so what the capture holds comes from ouvreJournalSDK.
        const Auralin::Journal application(journal);
        AuralinTests::CaptureJournal terminal;
        std::optional<Auralin::JournalSDK> sdk;
        Auralin::ouvreJournalSDK(sdk, application, journalSdk);
        std::vector<std::string> dits;
        std::istringstream texte(terminal.texte());
        // Ten characters are cut from each line so that the comparison starts at "[application]".
        for (std::string ligne; std::getline(texte, ligne);)
            dits.push_back(ligne.substr(10));
        EXPECT_EQ(dits, auTerminal);
        // In cases c and d this path is a link to a file that does not exist. The stream fails to
        // open and the list is empty, as dansSdk expects.
        auto ecrites = lignes(journalSdk);
        for (auto& ligne : ecrites)
            ligne = ligne.substr(10);
        EXPECT_EQ(ecrites, dansSdk);
    }
    EXPECT_FALSE(fs::exists(racine.chemin() / "ailleurs.log"));
}

TEST_F(JournalSDKTest, unFichierImpossibleLaisseLErreurStandardInchangee) {
    AuralinTests::DossierTemporaire racine;
    struct stat avant {};
    ::fstat(STDERR_FILENO, &avant);
    std::ofstream(racine.chemin() / "fichier") << "pas un dossier";
    Auralin::JournalSDK sdk(racine.chemin() / "fichier" / "sdk.log");
    EXPECT_FALSE(sdk.redirige());
    struct stat apres {};
    ::fstat(STDERR_FILENO, &apres);
    // Device and inode together identify the file behind a descriptor. Equal pairs before and
    // after show that standard error was not redirected.
    EXPECT_EQ(avant.st_ino, apres.st_ino);
    EXPECT_EQ(avant.st_dev, apres.st_dev);
}
