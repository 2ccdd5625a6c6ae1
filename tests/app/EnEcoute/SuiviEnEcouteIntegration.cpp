// The now-playing tracker over the real session bus, with a real mpv (mpv-mpris) standing for "Musique" on a
// private bus: its opening, its reads, pause, play and next, and its closing, as published states and event
// lines.

#include "app/EnEcoute/ServicesEnEcoute.hpp"
#include "app/EnEcoute/SuiviEnEcoute.hpp"
#include "tests/app/EnEcoute/Affichage.hpp"
#include "tests/app/EnEcoute/EchecEnEcoute.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairMpris.hpp"
#include "tests/commun/PidsPair.hpp"

#include <asio/thread_pool.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

constexpr auto musique = AppEnEcoute::musique;

class SuiviReel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pair_ = new AuralinTests::PairMpris(); }
    static void TearDownTestSuite() {
        delete pair_;
        pair_ = nullptr;
    }

    void SetUp() override {
        auto table = TableIdentites::standard();
        table.de(AppEnEcoute::spotify).suffixesMpris = {"auralinabsent"};
        table.de(musique).suffixesMpris = {"mpv"};
        // Made without its own output watch: none is needed.
        auto services = ServicesEnEcoute::reels(bus_, io_.get_executor(), bloquant_.get_executor(), table, {});
        suivi_ = SuiviEnEcoute::cree(io_.get_executor(), std::move(services), ChoixSourceEnEcoute::automatique(),
                                     false);
        suivi_->surEvenement = [this](const std::string& ligne) { lignes_.push_back(ligne); };
    }
    void TearDown() override {
        suivi_->arrete();
        suivi_.reset();
        io_.restart();
        io_.run_for(50ms);
    }

    // Runs the loop until `condition` holds (real time: the player is another process).
    bool attendsQue(const std::function<bool()>& condition) {
        const auto fin = std::chrono::steady_clock::now() + 10s;
        while (!condition() && std::chrono::steady_clock::now() < fin) {
            io_.restart();
            io_.run_for(20ms);
        }
        return condition();
    }
    bool sourceEst(LectureEnEcoute lecture, const std::string& titre) const {
        const auto& source = suivi_->etat().source();
        return source && source->app == musique && source->lecture == lecture && source->morceau &&
               source->morceau->titre == titre;
    }
    bool aEcrit(const std::string& debut) const {
        return std::any_of(lignes_.begin(), lignes_.end(),
                           [&debut](const std::string& ligne) { return ligne.starts_with(debut); });
    }
    std::optional<ErreurEnEcoute> commande(asio::awaitable<void> operation) {
        std::optional<ErreurEnEcoute> erreur;
        auto corps = [&erreur, o = std::move(operation)]() mutable -> asio::awaitable<void> {
            erreur = co_await AuralinTests::echecEnEcoute(std::move(o));
        };
        AuralinTests::execute(io_, corps());
        return erreur;
    }

    // The context outlives the bus: the bus thread touches the executor of a call it answers.
    asio::io_context io_;
    asio::thread_pool bloquant_{1};
    std::shared_ptr<AuralinPlateforme::BusSession> bus_ = AuralinPlateforme::BusSession::ouvre(pair_->adresse());
    std::shared_ptr<SuiviEnEcoute> suivi_;
    std::vector<std::string> lignes_;

    static inline AuralinTests::PairMpris* pair_ = nullptr;
};

} // namespace

TEST_F(SuiviReel, mpvOuvertLuPiloteEtFerme) {
    // Nothing runs yet: nothing is published.
    io_.restart();
    io_.run_for(300ms);
    EXPECT_EQ(suivi_->etat(), EtatEnEcoute::rienNeJoue());

    ASSERT_TRUE(pair_->demarreMpv());
    ASSERT_TRUE(attendsQue([&] { return sourceEst(LectureEnEcoute::joue, "musique.wav"); }));
    EXPECT_EQ(suivi_->processusOuvert(musique), AuralinTests::pidDuPair(pair_->valeur("DOSSIER"), "mpv"));
    EXPECT_TRUE(aEcrit("ouverture musique") || aEcrit("demarrage : ouverture musique"));
    // Read a second after it opened, which proves that it may be commanded.
    ASSERT_TRUE(attendsQue([&] { return aEcrit("apple-events musique"); }));
    ASSERT_TRUE(attendsQue([&] { return suivi_->etat().source()->pilotage == PilotageEnEcoute::autorise; }));

    EXPECT_EQ(commande(suivi_->pause()), std::nullopt);
    EXPECT_TRUE(attendsQue([&] { return sourceEst(LectureEnEcoute::enPause, "musique.wav"); }));
    EXPECT_TRUE(aEcrit("notification musique pause ["));

    EXPECT_EQ(commande(suivi_->reprend()), std::nullopt);
    EXPECT_TRUE(attendsQue([&] { return sourceEst(LectureEnEcoute::joue, "musique.wav"); }));
    EXPECT_TRUE(aEcrit("notification musique joue ["));

    EXPECT_EQ(commande(suivi_->suivant()), std::nullopt);
    EXPECT_TRUE(attendsQue([&] { return sourceEst(LectureEnEcoute::joue, "suivante.wav"); }));

    // Its process may linger a moment after its name went: then it is looked at again a second later.
    ASSERT_TRUE(pair_->arreteMpv());
    EXPECT_TRUE(attendsQue([&] { return aEcrit("fermeture musique"); }));
    EXPECT_EQ(suivi_->etat(), EtatEnEcoute::rienNeJoue());
    EXPECT_EQ(suivi_->processusOuvert(musique), std::nullopt);
    EXPECT_EQ(commande(suivi_->pause(musique)), ErreurEnEcoute::appFermee(musique));
}
