// The sender's statistics on the central state: polled once a second only while a room is on or connecting,
// copied with the resend rate, published only when they change, and dropped once quitting has begun.

#include "tests/app/Etat/BancEtat.hpp"

#include "fondation/Observation.hpp"
#include "fondation/RepriseUnique.hpp"

#include <asio/post.hpp>

#include <chrono>

namespace AuralinTests {
namespace {

using namespace std::chrono_literals;
using Auralin::Etat;
using Auralin::StatistiquesPiece;
using AuralinAirPlay::GroupeCompteursEnceinte;

GroupeCompteursEnceinte compteurs(std::int64_t envoyes, std::int64_t servies) {
    GroupeCompteursEnceinte c;
    c.appareils = 1;
    c.paquetsEnvoyes = envoyes;
    c.retransmissionsServies = servies;
    return c;
}

class EtatStatistiques : public BancEtat {
protected:
    void SetUp() override {
        BancEtat::SetUp();
        lisStatistiques = [this]() -> asio::awaitable<Etat::CompteursEnceintes> {
            instantsLectures.push_back(temps.ecoule());
            if (porte) {
                const auto attente = porte;
                porte.reset();
                co_await attente->attends(false);
            }
            co_return reponse;
        };
        cree();
        vue(salon, "Salon", EtatEnceinte::eteinte());
        vue(cuisine, "Cuisine", std::nullopt);
    }
    // Counts the publications of `statistiques` from now on.
    void suisPublications() {
        suivi_ = Auralin::suivre([this] { etat->statistiques(); },
                                 [this] {
                                     ++publications;
                                     asio::post(temps.executeur(), [this] { suisPublications(); });
                                 });
    }

    const Id salon{"salon"};
    const Id cuisine{"cuisine"};
    Etat::CompteursEnceintes reponse;
    std::shared_ptr<Auralin::RepriseUnique<bool>> porte;
    std::vector<Auralin::Duree> instantsLectures;
    int publications = 0;

private:
    Auralin::Suivi suivi_;
};

TEST_F(EtatStatistiques, RienNEstDemandeTantQueRienNeJoue) {
    etat->statistiques.regle({{salon, StatistiquesPiece{}}});
    etat->lanceStatistiques();
    suisPublications();
    temps.avance(10s);
    EXPECT_TRUE(instantsLectures.empty());
    EXPECT_TRUE(etat->statistiques().empty());
    EXPECT_EQ(publications, 1); // emptied once, then left alone
}

// Each poll starts one second after the previous one ended; every speaker the sender reports is listed,
// rooms that are off included; an unchanged answer publishes nothing.
TEST_F(EtatStatistiques, SeulementPendantQuUnePieceJoueEtSeulementSiCaChange) {
    reponse = {{salon, compteurs(200, 3)}, {cuisine, compteurs(0, 0)}};
    etat->lanceStatistiques();
    suisPublications();
    temps.avance(2500ms);
    publie(salon, EtatEnceinte::connexion());
    temps.avance(3s);
    EXPECT_EQ(instantsLectures, (std::vector<Auralin::Duree>{3s, 4s, 5s}));
    EXPECT_EQ(publications, 1);
    EXPECT_DOUBLE_EQ(etat->statistiques().at(salon).tauxReemission, 0.015);
    EXPECT_EQ(etat->statistiques().at(cuisine).tauxReemission, 0);

    reponse[salon] = compteurs(400, 3);
    publie(salon, EtatEnceinte::allumee(0.5));
    temps.avance(1s);
    EXPECT_EQ(publications, 2);
    EXPECT_EQ(etat->statistiques().at(salon).paquetsEnvoyes, 400);

    // A poll that lasts: the next one waits for its end.
    porte = std::make_shared<Auralin::RepriseUnique<bool>>();
    auto attente = porte;
    temps.avance(1500ms);
    attente->reprend(true);
    temps.avance(1s + 1ms);
    EXPECT_EQ(instantsLectures, (std::vector<Auralin::Duree>{3s, 4s, 5s, 6s, 7s, 9s}));
}

TEST_F(EtatStatistiques, UneReponseArriveeApresLeDebutDeLArretEstIgnoree) {
    reponse = {{salon, compteurs(200, 3)}};
    publie(salon, EtatEnceinte::allumee(0.5));
    porte = std::make_shared<Auralin::RepriseUnique<bool>>();
    auto attente = porte;
    etat->lanceStatistiques();
    temps.avance(1500ms);
    etat->arretCommence.regle(true);
    attente->reprend(true);
    temps.avance(10s);
    EXPECT_TRUE(etat->statistiques().empty());
    EXPECT_EQ(instantsLectures.size(), 1u);
}

} // namespace
} // namespace AuralinTests
