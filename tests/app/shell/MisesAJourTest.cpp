// The update wiring over our engine, on virtual time with an in-memory server: the placeholder rules of the
// build's settings, a refused run, the first and later launches, the scheduled check's badge, the user's
// check, and the installation of a verified artifact.

#include "app/shell/Journal.hpp"
#include "app/shell/MisesAJour.hpp"
#include "tests/app/shell/CleSignatureTest.hpp"
#include "tests/app/shell/DossierTemporaire.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using Auralin::MisesAJour;

namespace {

// Tests the update wiring with a server that is only a map from address to body, a virtual clock
// and a real log file. cree() builds the object under test with services that record downloads,
// installations, messages and badge changes in the fixture. A test then moves the clock or asks
// for a check, waits for the background pool with attendsQue() and compares what was recorded.
// lignes() returns only the records added since its last call, so the calls to it must follow the
// order of events.
std::string base64DeTaille(std::size_t taille, std::uint8_t premier, std::uint8_t autres) {
    std::vector<std::uint8_t> octets(taille, autres);
    if (!octets.empty()) octets[0] = premier;
    return AuralinTests::base64(octets);
}

// These are keys of the in-memory server, and no request leaves the process.
const std::string adresseFlux = "https://maj.exemple/flux.json";
const std::string adresseArtefact = "https://maj.exemple/Auralin-0.2.0.AppImage";

} // namespace

TEST(MisesAJourProvisoires, leFluxDoitEtreEnHttpsVersUnHoteReel) {
    // True means a placeholder. The scheme must be https in either letter case. "invalid" counts,
    // also in either case, only as the last part of the host name, which is why
    // invalid.maj.exemple is accepted.
    const std::vector<std::pair<std::optional<std::string>, bool>> cas{
        {std::nullopt, true},
        {"pas une adresse", true},
        {"http://maj.exemple/flux.json", true},
        {"ftp://maj.exemple/flux.json", true},
        {"https://mises-a-jour.invalid/flux.json", true},
        {"https://Mises-A-Jour.INVALID/flux.json", true},
        {"HTTPS://maj.exemple/flux.json", false},
        {"https://maj.exemple/flux.json", false},
        {"https://invalid.maj.exemple/flux.json", false},
    };
    for (const auto& [flux, provisoire] : cas)
        EXPECT_EQ(MisesAJour::fluxProvisoire(flux), provisoire) << flux.value_or("(absent)");
}

TEST(MisesAJourProvisoires, laCleDoitEtreDuBase64StrictDe32OctetsDontLes31DerniersNeSontPasTousNuls) {
    const std::string bonne = AuralinTests::CleSignatureTest().publiqueBase64();
    // 32 bytes make 256 bits, written as 43 characters and one "=", so the first 43 characters
    // alone lack the padding. Those 43 carry 258 bits, and the two spare ones must be zero: a
    // final "B" has the value 1 and sets one of them. The bytes 0xFB, 0xFF begin with "+/", which
    // the last case rewrites as "-_". The first byte does not count: 0xFF before zeros is refused,
    // 0 before ones is accepted.
    const std::vector<std::pair<std::optional<std::string>, bool>> cas{
        {std::nullopt, true},
        {"", true},
        {base64DeTaille(31, 7, 7), true},
        {base64DeTaille(33, 7, 7), true},
        {base64DeTaille(32, 0, 0), true},
        {base64DeTaille(32, 0xFF, 0), true},
        {base64DeTaille(32, 0, 1), false},
        {bonne, false},
        {bonne.substr(0, 20) + " " + bonne.substr(20), true},
        {bonne.substr(0, 20) + "\n" + bonne.substr(20), true},
        {bonne.substr(0, 43), true},                   // padding missing
        {bonne.substr(0, 42) + "B=", true},            // bits left over by the padding not zero
        {base64DeTaille(32, 0xFB, 0xFF), false},       // "+" and "/" of the standard alphabet
        {"-_" + base64DeTaille(32, 0xFB, 0xFF).substr(2), true}, // URL-safe alphabet
    };
    for (const auto& [cle, provisoire] : cas)
        EXPECT_EQ(MisesAJour::cleProvisoire(cle), provisoire) << cle.value_or("(absent)");
}

class MisesAJourTest : public testing::Test {
protected:
    MisesAJourTest() : journal_(dossier_.chemin() / "auralin.log") {}

    // Builds and starts the object with the running version at 0.1.0, so that a published 0.2.0 is
    // newer. The services capture the fixture, which outlives the object because each test keeps
    // it in a local variable.
    std::unique_ptr<MisesAJour> cree(const Auralin::ReglagesMisesAJour& reglages) {
        Auralin::ReglagesMoteur moteur;
        moteur.versionCourante = "0.1.0";
        moteur.preferences = preferences();
        Auralin::ServicesMoteur services;
        services.telecharge = [this](const std::string& adresse, std::size_t tailleMax) {
            // Downloads run on the background pool while the test's thread reads the list, so both
            // sides take this lock.
            const std::lock_guard verrou(garde_);
            // Recorded before the lookup, so a request that fails counts as well. The time is the
            // virtual clock's, which lets a test compare it exactly.
            telechargements_.emplace_back(adresse, temps_.ecoule());
            const auto trouve = serveur_.find(adresse);
            // A body over the limit gets the same answer as an unknown address, since this server
            // has a single way to fail.
            if (trouve == serveur_.end() || trouve->second.size() > tailleMax)
                throw Auralin::ErreurMiseAJour("le serveur a répondu 404", "http", 404);
            const auto octets = AuralinTests::octetsDe(trouve->second);
            return std::vector<std::uint8_t>(octets.begin(), octets.end());
        };
        // Keeps the artifact's bytes and reports a replacement without touching the disk.
        services.installe = [this](std::span<const std::uint8_t> artefact, const Auralin::FluxMiseAJour&) {
            installe_ = std::string(artefact.begin(), artefact.end());
            return Auralin::ResultatInstallation{true, dossier_.chemin() / "Auralin.AppImage"};
        };
        // A null pointer means that the check found nothing newer.
        services.presente = [this](const Auralin::FluxMiseAJour* trouvee) {
            presentees_.push_back(trouvee ? trouvee->version : "à jour");
        };
        services.presenteEchec = [this](const Auralin::ErreurMiseAJour& erreur) {
            presentees_.push_back("échec " + erreur.domaine());
        };
        auto misesAJour = std::make_unique<MisesAJour>(journal_, temps_.executeur(), reglages, std::move(moteur),
                                                       std::move(services), [this] { ++activations_; });
        // Registered before the start, so badges_ also holds the first value reported: with
        // nothing waiting, the tests expect a single false.
        misesAJour->surEnAttente([this](bool oui) { badges_.push_back(oui); });
        // The engine first notes that it was started, on the background pool.
        if (misesAJour->demarre()) attendsQue([&] { return misesAJour->moteur().peutVerifier(); });
        return misesAJour;
    }

    Auralin::ReglagesMisesAJour reglagesValides() const { return {adresseFlux, cle_.publiqueBase64()}; }

    // Replaces both bodies together, so the feed's signature fits the artifact. Tests that change
    // serveur_ directly break that match on purpose.
    void publie(const std::string& version, const std::string& artefact) {
        serveur_[adresseFlux] = cle_.flux(version, adresseArtefact, AuralinTests::octetsDe(artefact));
        serveur_[adresseArtefact] = artefact;
    }

    // The engine is gone with the test's body: its tasks end, and what the background pool still holds of this
    // context is given back before the context goes.
    void TearDown() override {
        temps_.contexte().restart();
        temps_.contexte().run();
    }

    // The "etat" folder is not made by the fixture. Unless a test writes this file first, the
    // engine finds no preferences and takes the run for the first launch.
    std::filesystem::path preferences() const { return dossier_.chemin() / "etat" / "mises-a-jour.json"; }

    // The log's records since the last call, without their time stamps.
    std::vector<std::string> lignes() {
        // The whole file is read again at each call and lues_ skips the lines already returned.
        // This works as long as the log only grows, which holds for the few lines written here.
        std::ifstream fichier(dossier_.chemin() / "auralin.log");
        std::vector<std::string> toutes;
        for (std::string ligne; std::getline(fichier, ligne);)
            toutes.push_back(ligne.substr(13));
        std::vector<std::string> nouvelles(toutes.begin() + static_cast<std::ptrdiff_t>(lues_), toutes.end());
        lues_ = toutes.size();
        return nouvelles;
    }

    // Runs what comes back from the background pool, without moving the virtual clock, until `condition`.
    template <typename Condition> void attendsQue(Condition condition) {
        // The limit is in real time, because the pool's threads do not follow the virtual clock.
        // It keeps a condition that never comes true from blocking the program.
        const auto limite = std::chrono::steady_clock::now() + 30s;
        while (!condition() && std::chrono::steady_clock::now() < limite) {
            // A context that has run out of work counts as stopped and would return at once.
            // Restarting it at each turn lets run_one_for really wait up to 10 ms for the pool's
            // next answer.
            temps_.contexte().restart();
            temps_.contexte().run_one_for(10ms);
        }
        // A failed ASSERT leaves only this helper, so the test goes on and its later checks may
        // fail as well.
        ASSERT_TRUE(condition());
    }
    std::size_t nombreTelechargements() {
        const std::lock_guard verrou(garde_);
        return telechargements_.size();
    }
    // Returns a copy made under the lock, so the caller can compare it while the pool is still at
    // work.
    std::vector<std::pair<std::string, Auralin::Duree>> telechargements() {
        const std::lock_guard verrou(garde_);
        return telechargements_;
    }

    // Declared first: the log opens a file in this folder, and the folder must outlast it.
    AuralinTests::DossierTemporaire dossier_;
    Auralin::Journal journal_;
    AuralinTests::TempsVirtuel temps_;
    AuralinTests::CleSignatureTest cle_;
    std::map<std::string, std::string> serveur_;
    std::mutex garde_;
    std::vector<std::pair<std::string, Auralin::Duree>> telechargements_;
    std::string installe_;
    std::vector<std::string> presentees_;
    std::vector<bool> badges_;
    int activations_ = 0;
    std::size_t lues_ = 0;
};

TEST_F(MisesAJourTest, lesReglagesProvisoiresDeLaConstructionRefusentToutPourLaDureeDuLancement) {
    // Uses the settings compiled into this build, so the test holds only while those are
    // placeholders. A build given a real feed and key would not match these lines.
    auto misesAJour = cree(Auralin::reglagesMisesAJourDeConstruction());
    EXPECT_EQ(misesAJour->refus(), "flux et clé publique provisoire(s)");
    EXPECT_THAT(lignes(), ElementsAre("mises à jour : MoteurMisesAJour 1.0 pas démarré, flux "
                                      "https://mises-a-jour.invalid/auralin/flux.json, vérification automatique "
                                      "coupée (flux et clé publique provisoire(s) : aucune vérification, ni "
                                      "question) ; PROVISOIRES : flux et clé publique (une clé nulle ne protège "
                                      "de rien : toute vérification refusée)"));
    EXPECT_EQ(misesAJour->recherche(), Auralin::RechercheMisesAJour::indisponible);
    EXPECT_THAT(lignes(), ElementsAre("mises à jour : recherche demandée (menu « ··· »), MoteurMisesAJour pas "
                                      "lancé (flux et clé publique provisoire(s)) : message « pas encore "
                                      "disponibles »"));
    // Three intervals of 24 hours go by, and still nothing is downloaded and the application is
    // not brought to the front.
    temps_.avance(72h);
    EXPECT_EQ(activations_, 0);
    EXPECT_EQ(nombreTelechargements(), 0u);
    EXPECT_THAT(badges_, ElementsAre(false));
}

TEST_F(MisesAJourTest, unFluxSeulProvisoireEcritQuandMemeLaPhraseDeLaCleNulle) {
    // The key is valid here: one placeholder setting out of the two is enough to keep the engine
    // from starting.
    auto misesAJour = cree({"http://maj.exemple/flux.json", cle_.publiqueBase64()});
    EXPECT_THAT(lignes(), ElementsAre("mises à jour : MoteurMisesAJour 1.0 pas démarré, flux "
                                      "http://maj.exemple/flux.json, vérification automatique coupée (flux "
                                      "provisoire(s) : aucune vérification, ni question) ; PROVISOIRES : flux (une "
                                      "clé nulle ne protège de rien : toute vérification refusée)"));
}

TEST_F(MisesAJourTest, auPremierLancementRienNEstVerifieSansLaRechercheDeLUtilisateur) {
    // A newer version is available from the start, so a check would find it. No download therefore
    // means that no check ran.
    publie("0.2.0", "nouveau programme");
    auto misesAJour = cree(reglagesValides());
    // cree() has already started the engine. This second call returns true again, and the log
    // below holds a single start line.
    EXPECT_TRUE(misesAJour->demarre());
    EXPECT_THAT(lignes(), ElementsAre("mises à jour : MoteurMisesAJour 1.0 démarré, flux " + adresseFlux +
                                      ", vérification automatique pas encore choisie (MoteurMisesAJour la demande "
                                      "au deuxième lancement)"));
    temps_.avance(72h);
    EXPECT_EQ(nombreTelechargements(), 0u);

    EXPECT_EQ(misesAJour->recherche(), Auralin::RechercheMisesAJour::lancee);
    EXPECT_EQ(activations_, 1);
    // recherche() returns as soon as the check is launched, so its result has to be waited for.
    // The second wait is needed because the version is shown before the check ends, and the last
    // log line comes only with that end.
    attendsQue([&] { return !presentees_.empty(); });
    attendsQue([&] { return misesAJour->moteur().peutVerifier(); });
    EXPECT_THAT(presentees_, ElementsAre("0.2.0"));
    EXPECT_THAT(lignes(), ElementsAre("mises à jour : recherche demandée (menu « ··· »)",
                                      "mises à jour : version 0.2.0 (0.2.0) trouvée, montrée par MoteurMisesAJour "
                                      "(recherche demandée)",
                                      "mises à jour : vérification demandée finie"));
    // A version found by the user's own check is shown at once, so the badge does not light.
    EXPECT_THAT(badges_, ElementsAre(false));
}

TEST_F(MisesAJourTest, uneVerificationPlanifieeMontreLaPastilleQueLaRechercheDeLUtilisateurRetire) {
    std::filesystem::create_directories(preferences().parent_path());
    // This mark makes the run a later launch, for which the automatic check is on without a
    // question. It must be written before cree(), which starts the engine.
    std::ofstream(preferences()) << R"({"dejaLance": true})";
    publie("0.2.0", "nouveau programme");
    auto misesAJour = cree(reglagesValides());
    EXPECT_THAT(lignes(), ElementsAre("mises à jour : MoteurMisesAJour 1.0 démarré, flux " + adresseFlux +
                                      ", vérification automatique oui, toutes les 24 h"));
    // The first scheduled check comes 60 seconds after the start: nothing at 59, then one second
    // more sets it off.
    temps_.avance(59s);
    EXPECT_EQ(nombreTelechargements(), 0u);
    temps_.avance(1s);
    attendsQue([&] { return badges_.size() == 2; });
    // The virtual clock stands still while the pool works, so the time is exactly 60 s. Only the
    // feed was fetched, as a check does not download the artifact.
    EXPECT_EQ(telechargements(), (std::vector<std::pair<std::string, Auralin::Duree>>{{adresseFlux, 60s}}));
    attendsQue([&] { return misesAJour->moteur().peutVerifier(); });
    EXPECT_THAT(lignes(), ElementsAre("mises à jour : version 0.2.0 (0.2.0) trouvée par une vérification planifiée "
                                      ": pastille sur « ··· » et sur « Rechercher les mises à jour… », l'alerte "
                                      "attend un clic",
                                      "mises à jour : vérification automatique finie"));
    EXPECT_THAT(presentees_, IsEmpty());

    // The next scheduled check comes one interval later; the badge does not blink.
    temps_.avance(24h);
    attendsQue([&] { return nombreTelechargements() == 2; });
    attendsQue([&] { return misesAJour->moteur().peutVerifier(); });
    // One interval after the first check: 60 s + 24 h, or 86,460 s on the virtual clock.
    EXPECT_EQ(telechargements().back().second, 60s + 24h);
    // Called only to pass over the second check's records, so that the next comparison starts with
    // the user's search.
    lignes();

    EXPECT_EQ(misesAJour->recherche(), Auralin::RechercheMisesAJour::lancee);
    attendsQue([&] { return badges_.size() == 3; });
    // Two scheduled checks found the update, yet there is a single true: the second did not report
    // it again. The user's search adds the final false.
    EXPECT_THAT(badges_, ElementsAre(false, true, false));
    EXPECT_THAT(presentees_, ElementsAre("0.2.0"));
    attendsQue([&] { return misesAJour->moteur().peutVerifier(); });
    EXPECT_THAT(lignes(), ElementsAre("mises à jour : recherche demandée (menu « ··· »), mise à jour en attente "
                                      "ramenée devant",
                                      "mises à jour : version 0.2.0 (0.2.0) trouvée, montrée par MoteurMisesAJour "
                                      "(recherche demandée)",
                                      "mises à jour : mise à jour regardée par l'utilisateur, pastille retirée",
                                      "mises à jour : vérification demandée finie"));
}

TEST_F(MisesAJourTest, seulUnArtefactSigneParLaCleEstInstalle) {
    publie("0.2.0", "nouveau programme");
    auto misesAJour = cree(reglagesValides());
    auto& moteur = misesAJour->moteur();
    // execute runs the coroutine to its end, so no wait is needed before looking at the result.
    temps_.execute(moteur.verifie(Auralin::GenreVerification::demandee));
    ASSERT_TRUE(moteur.trouvee());
    lignes();

    // Only the case of the last letter changes. The length stays the same and the feed is
    // untouched, so the artifact's signature is what must fail.
    serveur_[adresseArtefact] = "nouveau programmE";
    temps_.execute([&]() -> asio::awaitable<void> {
        EXPECT_THROW(co_await moteur.installe(), Auralin::ErreurMiseAJour);
    }());
    // The code in brackets tells the signatures apart: 3 for the artifact's, 1 for the feed's in
    // the next test.
    EXPECT_THAT(lignes(), ElementsAre("mises à jour : erreur, signature de l'artefact invalide (signature 3)"));
    EXPECT_THAT(installe_, IsEmpty());

    serveur_[adresseArtefact] = "nouveau programme";
    temps_.execute([&]() -> asio::awaitable<void> {
        const auto resultat = co_await moteur.installe();
        EXPECT_TRUE(resultat.remplace);
    }());
    EXPECT_EQ(installe_, "nouveau programme");
    // A successful installation clears the version found. The failed attempt before it had kept
    // it, which is why no new check was needed.
    EXPECT_FALSE(moteur.trouvee());
}

TEST_F(MisesAJourTest, unFluxSigneParUneAutreCleOuIllisibleEstRefuseAvecSaRaison) {
    auto misesAJour = cree(reglagesValides());
    // A second key of the same kind: the feed it signs is well formed, and only the signer is
    // wrong.
    const AuralinTests::CleSignatureTest autre;
    lignes();
    const std::vector<std::pair<std::string, std::string>> cas{
        {autre.flux("0.2.0", adresseArtefact, AuralinTests::octetsDe("x")), "signature du flux invalide (signature 1)"},
        {"{\"contenu\": 3}", "flux refusé : champ « contenu » du mauvais type (flux 1)"},
        {"<html>", "flux refusé : pas un objet JSON (flux 1)"},
    };
    // Each refusal leaves two records, one for the error itself and one for the end of the check,
    // both with the same reason.
    for (const auto& [flux, raison] : cas) {
        serveur_[adresseFlux] = flux;
        temps_.execute(misesAJour->moteur().verifie(Auralin::GenreVerification::demandee));
        EXPECT_THAT(lignes(), ElementsAre("mises à jour : erreur, " + raison,
                                          "mises à jour : vérification demandée finie, erreur : " + raison));
    }
    serveur_.erase(adresseFlux);
    temps_.execute(misesAJour->moteur().verifie(Auralin::GenreVerification::demandee));
    EXPECT_THAT(lignes(), ElementsAre("mises à jour : erreur, le serveur a répondu 404 (http 404)",
                                      "mises à jour : vérification demandée finie, erreur : le serveur a répondu "
                                      "404 (http 404)"));
    // The user's check is answered with its failure; a scheduled one fails quietly, in the log only.
    temps_.execute(misesAJour->moteur().verifie(Auralin::GenreVerification::planifiee));
    EXPECT_THAT(lignes(), ElementsAre("mises à jour : erreur, le serveur a répondu 404 (http 404)",
                                      "mises à jour : vérification automatique finie, erreur : le serveur a répondu "
                                      "404 (http 404)"));
    // Five checks failed but only four messages were presented. The scheduled one, last, left its
    // trace in the log alone.
    EXPECT_THAT(presentees_, ElementsAre("échec signature", "échec flux", "échec flux", "échec http"));
}
