// The artwork downloader against a loopback HTTPS server whose certificate authority is made at start.

#include "app/EnEcoute/TelechargeurPochettes.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/Processus.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace Auralin;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Octets = TelechargeurPochettes::Octets;

namespace {

// Owns one child Python server and its work directory, named after this process's id so that test
// programs running at once do not share it. Once the constructor returns, both ports are known and
// the address helpers can be used.
class Serveur {
public:
    Serveur() : dossier_(fs::temp_directory_path() / ("auralin-https-" + std::to_string(::getpid()))) {
        fs::create_directories(dossier_);
        const char* racine = std::getenv("AURALIN_RACINE");
        processus_ = std::make_unique<AuralinTests::Processus>(std::vector<std::string>{
            "/usr/bin/python3", std::string(racine ? racine : ".") + "/tests/pairs/https/serveur.py", dossier_.string()});
        // The first line must be the word pret, the https port and the http port, in that order:
        // "pret 40001 40002" gives portHttps_ 40001 and portHttp_ 40002. With another first word,
        // or an empty line, the constructor throws and no test runs against an absent server.
        std::istringstream pret(processus_->ligne());
        std::string mot;
        pret >> mot >> portHttps_ >> portHttp_;
        if (mot != "pret") throw std::runtime_error("le serveur https de test ne démarre pas");
    }
    ~Serveur() {
        // The Processus object has to go before the directory. Left to ordinary member destruction
        // it would outlive remove_all, because members are destroyed after this body.
        processus_.reset();
        fs::remove_all(dossier_);
    }

    std::string https(const std::string& chemin) const { return "https://127.0.0.1:" + std::to_string(portHttps_) + chemin; }
    std::string http(const std::string& chemin) const { return "http://127.0.0.1:" + std::to_string(portHttp_) + chemin; }
    // Starts from the downloader's own session settings and sets just the authority, so the limits
    // and delays under test stay its own.
    AuralinPlateforme::SessionHttps::Reglages reglages() const {
        auto reglages = TelechargeurPochettes::reglagesSession();
        reglages.autoriteDeTest = dossier_ / "ca.pem";
        return reglages;
    }

private:
    fs::path dossier_;
    std::unique_ptr<AuralinTests::Processus> processus_;
    int portHttps_ = 0;
    int portHttp_ = 0;
};

class Telechargeur : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serveur_ = new Serveur(); }
    static void TearDownTestSuite() {
        delete serveur_;
        serveur_ = nullptr;
    }

    // Runs one download to its end on io_. The coroutine writes through references to the lambda's
    // captures, so it must finish inside execute, before the temporary lambda dies.
    std::optional<Octets> telecharge(TelechargeurPochettes& telechargeur, const std::string& url) {
        std::optional<Octets> octets;
        AuralinTests::execute(io_, [&]() -> asio::awaitable<void> { octets = co_await telechargeur.telecharge(url); }());
        return octets;
    }
    // How many requests the plain http server has seen.
    std::string requetesHttp() {
        // The growing number makes each address new (/compte?1, then /compte?2), so the reply
        // cannot come from the downloader's cache, which is looked up by address. A failed request
        // gives "?", which equals no count.
        const auto octets = telecharge(telechargeur_, serveur_->https("/compte?" + std::to_string(++appel_)));
        return octets ? std::string(octets->begin(), octets->end()) : "?";
    }

    asio::io_context io_;
    // A new downloader for each test, so no test inherits cached images. Its initialiser
    // dereferences serveur_, which works because GoogleTest runs SetUpTestSuite before it builds
    // the first fixture.
    TelechargeurPochettes telechargeur_{serveur_->reglages()};
    int appel_ = 0;
    static inline Serveur* serveur_ = nullptr;
};

// Byte i is i % 251, so byte 250 is 250, byte 251 is 0 and byte 256 is 5. The period does not
// divide a power of two, so a lost or swapped 256-byte block changes the result. The server must
// send this same sequence.
Octets motif(std::size_t taille) {
    Octets octets(taille);
    for (std::size_t i = 0; i < taille; ++i)
        octets[i] = static_cast<std::uint8_t>(i % 251);
    return octets;
}

} // namespace

TEST_F(Telechargeur, reponsesDuServeur) {
    // 8 x 1024 x 1024 bytes. The limit is inclusive: 8388608 bytes are accepted and 8388609
    // refused.
    constexpr std::size_t limite = 8'388'608;
    struct Cas {
        std::string chemin;
        std::optional<std::size_t> taille; // none: nothing
    };
    // Both body forms are tried at the limit and one byte past it. An empty body gives nothing,
    // just like an error status, and a redirect is followed to https but not to http.
    const std::vector<Cas> cas{
        {"/octets?n=100", 100},
        {"/morceaux?n=100", 100},
        {"/octets?n=" + std::to_string(limite), limite},
        {"/morceaux?n=" + std::to_string(limite), limite},
        {"/octets?n=" + std::to_string(limite + 1), std::nullopt},
        {"/morceaux?n=" + std::to_string(limite + 1), std::nullopt},
        {"/annonce?n=" + std::to_string(limite + 1), std::nullopt},
        {"/octets?n=0", std::nullopt},
        {"/statut?code=404", std::nullopt},
        {"/statut?code=304", std::nullopt},
        {"/statut?code=500", std::nullopt},
        {"/vers?url=" + serveur_->https("/octets?n=10"), 10},
        {"/vers?url=" + serveur_->http("/octets?n=10"), std::nullopt},
    };
    for (const auto& [chemin, taille] : cas) {
        const auto octets = telecharge(telechargeur_, serveur_->https(chemin));
        EXPECT_EQ(octets, taille ? std::optional(motif(*taille)) : std::nullopt) << chemin;
        // Nothing failed is kept, nothing refused is kept: the cache holds what came whole.
        EXPECT_EQ(telechargeur_.enCache(serveur_->https(chemin)).has_value(), taille.has_value()) << chemin;
    }
    // Neither a redirect to http nor an http address reaches the plain server.
    EXPECT_EQ(telecharge(telechargeur_, serveur_->http("/octets?n=10")), std::nullopt);
    // The count is asked for over https, so asking does not raise it. "0" covers both the redirect
    // in the table and the direct address above.
    EXPECT_EQ(requetesHttp(), "0");

    // Without the test authority the server's certificate is not trusted.
    TelechargeurPochettes sansAutorite;
    EXPECT_EQ(telecharge(sansAutorite, serveur_->https("/octets?n=10")), std::nullopt);
}

TEST_F(Telechargeur, lesSixDerniersUtilises) {
    // The addresses differ by one letter, so they are separate cache entries although each asks
    // for three bytes.
    const auto adresse = [](char lettre) { return serveur_->https(std::string("/octets?n=3&image=") + lettre); };
    for (char lettre = 'A'; lettre <= 'F'; ++lettre)
        ASSERT_TRUE(telecharge(telechargeur_, adresse(lettre)));
    EXPECT_EQ(telechargeur_.enCache(serveur_->https("/octets?n=3&image=Z")), std::nullopt);
    // This lookup counts as a use: the order, oldest first, goes from A B C D E F to B C D E F A.
    // G therefore pushes out B, where without the hit it would have pushed out A.
    ASSERT_TRUE(telechargeur_.enCache(adresse('A')));
    ASSERT_TRUE(telecharge(telechargeur_, adresse('G')));
    EXPECT_EQ(telechargeur_.enCache(adresse('B')), std::nullopt);
    EXPECT_TRUE(telechargeur_.enCache(adresse('A')));

    // Without a hit, the oldest goes: C, D, E, F, G, A are held now; H evicts C.
    ASSERT_TRUE(telecharge(telechargeur_, adresse('H')));
    EXPECT_EQ(telechargeur_.enCache(adresse('C')), std::nullopt);
    for (char lettre : std::string("DEFGAH"))
        EXPECT_TRUE(telechargeur_.enCache(adresse(lettre))) << lettre;
}

// A body that stops coming is given up 5 s after its last byte, and any transfer at 10 s, on the continuous
// clock; the caller's cancellation stops a transfer at once.
TEST_F(Telechargeur, corpsBloqueEtAnnulation) {
    // With 60 s allowed without data, the silence limit cannot fire before the limit on the whole
    // transfer, so the second case ends at 10 s and the first at 5 s.
    auto sansDonneesLongtemps = serveur_->reglages();
    sansDonneesLongtemps.delaiSansDonnees = 60s;
    for (const auto& [reglages, delai] : {std::pair{serveur_->reglages(), Duree(5s)}, std::pair{sansDonneesLongtemps, Duree(10s)}}) {
        AuralinTests::TempsVirtuel temps;
        TelechargeurPochettes telechargeur(reglages);
        temps.execute([&]() -> asio::awaitable<void> {
            const auto octets = co_await telechargeur.telecharge(serveur_->https("/bloque"));
            EXPECT_EQ(octets, std::nullopt);
            EXPECT_EQ(temps.ecoule(), delai);
        }());
    }
    auto tache = lance(io_.get_executor(), telechargeur_.telecharge(serveur_->https("/bloque?annulee")));
    io_.restart();
    io_.run_for(200ms);
    tache.annule();
    // Starts as present but empty, so the nullopt expected below can come only from the task's
    // result.
    std::optional<Octets> octets{Octets{}};
    AuralinTests::execute(io_, [&]() -> asio::awaitable<void> { octets = co_await tache.resultat(); }());
    EXPECT_EQ(octets, std::nullopt);
    EXPECT_EQ(telechargeur_.enCache(serveur_->https("/bloque?annulee")), std::nullopt);
}
