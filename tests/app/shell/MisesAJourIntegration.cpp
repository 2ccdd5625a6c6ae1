// The update engine's downloads against a loopback HTTPS server (tests/pairs/https/fichiers.py) whose
// certificate authority is made when it starts: a feed and an artifact signed with the test key are taken,
// a tampered artifact, an http feed, a redirect to http, an unknown authority, an error status and an
// oversized answer are refused.

#include "app/shell/ErreurMiseAJour.hpp"
#include "app/shell/FluxMiseAJour.hpp"
#include "app/shell/MoteurMisesAJour.hpp"
#include "app/shell/SignatureEd25519.hpp"
#include "app/shell/ServicesMisesAJour.hpp"
#include "tests/app/shell/CleSignatureTest.hpp"
#include "tests/app/shell/DossierTemporaire.hpp"
#include "tests/commun/Processus.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Runs the real download function, and the engine on top of it, against a Python server started as
// a child process over files in a temporary folder. The server announces its two ports and its
// authority's certificate on one line, from which the addresses are built. Feeds are signed with a
// test key, and publishing again under the same name changes what the server hands out, so a file
// can be altered between two steps. The engine runs on a virtual clock and must be destroyed
// before the clock's context is drained.
class ServeurHttps {
public:
    explicit ServeurHttps(const std::filesystem::path& dossier)
        : processus_({"/usr/bin/python3", racine() + "/tests/pairs/https/fichiers.py", dossier.string()}) {
        std::istringstream annonce(processus_.ligne());
        std::string mot;
        // The announcement is split on white space, then each word at its first equals sign:
        // "HTTPS=8443" gives the key "HTTPS" and the value "8443". Words without the sign and
        // unknown keys are passed over, and a value cannot contain a space.
        while (annonce >> mot) {
            const auto egal = mot.find('=');
            if (egal == std::string::npos) continue;
            const auto cle = mot.substr(0, egal);
            const auto valeur = mot.substr(egal + 1);
            if (cle == "HTTPS") https_ = valeur;
            if (cle == "HTTP") http_ = valeur;
            if (cle == "CA") autorite_ = valeur;
        }
        // Throwing here makes the fixture fail at once, before a test can run on addresses without
        // a port.
        if (https_.empty() || http_.empty() || autorite_.empty()) throw std::runtime_error("serveur HTTPS absent");
    }

    std::string https(const std::string& chemin) const { return "https://127.0.0.1:" + https_ + "/" + chemin; }
    std::string http(const std::string& chemin) const { return "http://127.0.0.1:" + http_ + "/" + chemin; }
    const std::filesystem::path& autorite() const { return autorite_; }

private:
    // Static because it is called while the first member is still being built. Without
    // AURALIN_RACINE, the tests must be started from the folder that contains "tests".
    static std::string racine() {
        const char* racine = std::getenv("AURALIN_RACINE");
        return racine ? racine : ".";
    }

    AuralinTests::Processus processus_;
    std::string https_;
    std::string http_;
    std::filesystem::path autorite_;
};

class MisesAJourIntegration : public testing::Test {
protected:
    MisesAJourIntegration() : serveur_(dossier_.chemin()) {}

    // Opening truncates the old file, and the temporary stream closes at the end of the statement,
    // so the content has left the stream before the next request.
    void publie(const std::string& nom, const std::string& contenu) {
        std::ofstream(dossier_.chemin() / nom, std::ios::binary) << contenu;
    }
    // The feed is made from these very bytes. Publishing another artifact alone afterwards leaves
    // a feed that no longer matches it.
    void publieVersion(const std::string& artefact) {
        publie("Auralin.AppImage", artefact);
        publie("flux.json", cle_.flux("0.2.0", serveur_.https("Auralin.AppImage"), AuralinTests::octetsDe(artefact)));
    }

    // The libcurl code or HTTP status of a refused download.
    // With the server's authority unless the test says otherwise (none: the system's).
    std::pair<std::string, long> refus(const std::string& adresse, std::size_t tailleMax = 1 << 20,
                                       bool autoriteDuServeur = true) {
        // An accepted download gives "accepté" and 0, a pair no test expects, so it shows up as a
        // plain mismatch. An exception of another type is not caught and fails the test.
        try {
            Auralin::telechargeMiseAJour(adresse, tailleMax,
                                         autoriteDuServeur ? std::optional(serveur_.autorite()) : std::nullopt);
        } catch (const Auralin::ErreurMiseAJour& erreur) {
            return {erreur.domaine(), erreur.code()};
        }
        return {"accepté", 0};
    }

    // Declared before the server because the server's constructor needs its path. Members are
    // destroyed in reverse order, so the folder is still there while the server object ends.
    AuralinTests::DossierTemporaire dossier_;
    ServeurHttps serveur_;
    AuralinTests::CleSignatureTest cle_;
};

// Answers only what the engine tells it, with no other effect.
class DelegueMuet : public Auralin::DelegueMoteurMisesAJour {
public:
    bool demanderPermissionVerifications() override { return false; }
    // An empty optional means no objection, so the check goes ahead.
    std::optional<Auralin::ErreurMiseAJour> refuseVerification(Auralin::GenreVerification) override { return {}; }
    void erreurMiseAJour(const Auralin::ErreurMiseAJour& erreur) override { erreurs.push_back(erreur.what()); }
    void verificationFinie(Auralin::GenreVerification, const Auralin::ErreurMiseAJour*) override {}
    bool rappelsDouxPossibles() override { return true; }
    bool montreMiseAJourPlanifiee() override { return false; }
    void vaMontrer(const Auralin::FluxMiseAJour&, bool, Auralin::GenreVerification) override {}
    void regardeeParUtilisateur() override {}
    void finDuParcours() override {}

    std::vector<std::string> erreurs;
};

} // namespace

TEST_F(MisesAJourIntegration, unFluxEtUnArtefactSignesParLaCleSontPrisUnArtefactAltereEstRefuse) {
    publieVersion("le programme 0.2.0");
    DelegueMuet delegue;
    AuralinTests::TempsVirtuel temps;
    Auralin::ServicesMoteur services;
    // The server's authority is bound here because the system's own store does not know it and the
    // download would be refused.
    services.telecharge = [this](const std::string& adresse, std::size_t tailleMax) {
        return Auralin::telechargeMiseAJour(adresse, tailleMax, serveur_.autorite());
    };
    // Stands in for the installation on disk. It stays empty as long as the engine has not handed
    // over an artifact.
    std::string installe;
    services.installe = [&](std::span<const std::uint8_t> artefact, const Auralin::FluxMiseAJour&) {
        installe.assign(artefact.begin(), artefact.end());
        return Auralin::ResultatInstallation{true, "/tmp/Auralin.AppImage"};
    };
    services.presente = [](const Auralin::FluxMiseAJour*) {};
    Auralin::ReglagesMoteur reglages{serveur_.https("flux.json"), cle_.publique(), "0.1.0", std::chrono::hours(24),
                                     dossier_.chemin() / "preferences.json"};
    // An optional, so that the engine can be destroyed before the context is run to its end, while
    // both are still in this test's scope.
    std::optional<Auralin::MoteurMisesAJour> gardien;
    auto& moteur = gardien.emplace(temps.executeur(), reglages, delegue, services);

    temps.execute(moteur.verifie(Auralin::GenreVerification::demandee));
    ASSERT_TRUE(moteur.trouvee());
    EXPECT_EQ(moteur.trouvee()->version, "0.2.0");

    // The last zero becomes a capital O. The length is unchanged, so only the signature can tell
    // the two artifacts apart, and the feed already found stays as it was.
    publie("Auralin.AppImage", "le programme 0.2.O");
    temps.execute([&]() -> asio::awaitable<void> {
        EXPECT_THROW(co_await moteur.installe(), Auralin::ErreurMiseAJour);
    }());
    // The failure reaches the caller as an exception and the delegate as a message. The
    // installation service was not called.
    EXPECT_EQ(delegue.erreurs, std::vector<std::string>{"signature de l'artefact invalide"});
    EXPECT_TRUE(installe.empty());

    // With the right bytes back, the installation succeeds without a new check: the version found
    // earlier survives the failed attempt.
    publie("Auralin.AppImage", "le programme 0.2.0");
    temps.execute([&]() -> asio::awaitable<void> { co_await moteur.installe(); }());
    EXPECT_EQ(installe, "le programme 0.2.0");
    // What the background pool still holds of the context is given back before the context goes.
    gardien.reset();
    temps.contexte().restart();
    temps.contexte().run();
}

TEST_F(MisesAJourIntegration, seulHttpsAChaqueEtapeAvecLAutoriteDonneeUnStatut200EtUneTailleBornee) {
    publieVersion("le programme 0.2.0");
    // The body that comes back through this path must be the signed feed itself, so its signature
    // is read below as proof that the whole download succeeded.
    const auto corps =
        Auralin::telechargeMiseAJour(serveur_.https("vers-https/flux.json"), 1 << 20, serveur_.autorite());
    EXPECT_NO_THROW(Auralin::lisFluxSigne(corps, cle_.publique()));

    using Refus = std::pair<std::string, long>;
    EXPECT_EQ(refus(serveur_.http("flux.json")), Refus("curl", CURLE_UNSUPPORTED_PROTOCOL));
    // The first request uses https and is accepted. The refusal comes at the next step, with the
    // same code as a direct http address, so the limit on protocols also holds for redirects.
    EXPECT_EQ(refus(serveur_.https("vers-http/flux.json")), Refus("curl", CURLE_UNSUPPORTED_PROTOCOL));
    // The same address is accepted elsewhere with the server's authority. Without it, the
    // certificate leads to no known authority and curl stops before any content is taken.
    EXPECT_EQ(refus(serveur_.https("flux.json"), 1 << 20, false),
              Refus("curl", CURLE_PEER_FAILED_VERIFICATION));
    // An error status is reported under "http" with its number, apart from libcurl's own codes. An
    // error page is therefore not taken for a feed.
    EXPECT_EQ(refus(serveur_.https("absent.json")), Refus("http", 404));
    // The artifact is 18 bytes long and the limit is 10.
    EXPECT_EQ(refus(serveur_.https("Auralin.AppImage"), 10), Refus("curl", CURLE_FILESIZE_EXCEEDED));
}
