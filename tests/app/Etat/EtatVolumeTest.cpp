// The rooms' volume on the central state: the pacing of levels towards the sender on virtual time, the
// confirmation by the speaker's state, levels kept for a room that is off, refusals and bad levels.

#include "tests/app/Etat/BancEtat.hpp"

#include <chrono>
#include <cmath>
#include <limits>

namespace AuralinTests {
namespace {

using namespace std::chrono_literals;
using Auralin::CompteursVolume;

class EtatVolume : public BancEtat {
protected:
    void SetUp() override {
        BancEtat::SetUp();
        cree();
        vue(salon, "Salon", EtatEnceinte::allumee(0.5));
    }
    // One level handed to the sender: when (from the test's start), for which room, which level.
    struct Envoi {
        Auralin::Duree quand;
        std::string piece;
        double niveau;
        friend bool operator==(const Envoi&, const Envoi&) = default;
        friend std::ostream& operator<<(std::ostream& sortie, const Envoi& e) {
            return sortie << e.piece << " " << e.niveau << " at " << e.quand.count() << " ns";
        }
    };
    // Lets time pass a millisecond at a time up to `instant` (from the test's start), noting each send.
    void jusqua(Auralin::Duree instant) {
        const auto cible = temps.debut() + instant;
        for (;;) {
            temps.avance(Auralin::Duree::zero());
            const auto appels = envoi->appels();
            for (auto n = vus_; n < appels.size(); ++n)
                if (appels[n].operation == Operation::regleVolume)
                    envoisDates.push_back(
                        {temps.ecoule(), appels[n].enceinte->valeurBrute(), *appels[n].niveau});
            vus_ = appels.size();
            if (temps.maintenant() >= cible) return;
            temps.avanceJusqua(std::min(cible, temps.maintenant() + 1ms));
        }
    }

    std::vector<Envoi> envoisDates;

    const Id salon{"salon"};
    std::size_t vus_ = 0;
};

// A drag: the first level at once, then one level at a time, each send starting at least 0.15 s after the
// previous one began; overtaken levels are skipped and the last one is always sent.
TEST_F(EtatVolume, LesSouhaitsRapprochesPartentEspacesEtLeDernierGagne) {
    for (const auto& [quand, niveau] : {std::pair{0ms, 0.2}, std::pair{50ms, 0.3}, std::pair{100ms, 0.4}}) {
        jusqua(quand);
        etat->regleVolume(salon, niveau);
    }
    jusqua(1s);
    EXPECT_EQ(envoisDates, (std::vector<Envoi>{{0ms, "salon", 0.2}, {150ms, "salon", 0.4}}));
    EXPECT_EQ(etat->compteursVolume(salon), (CompteursVolume{3, 2, 0}));

    // 400 ms of dragging, a wish every 10 ms.
    envoisDates.clear();
    for (int i = 0; i <= 40; ++i) {
        jusqua(1s + i * 10ms);
        etat->regleVolume(salon, i / 100.0);
    }
    jusqua(3s);
    ASSERT_FALSE(envoisDates.empty());
    EXPECT_EQ(envoisDates.front().quand, 1s);
    for (std::size_t i = 1; i < envoisDates.size(); ++i)
        EXPECT_EQ(envoisDates[i].quand - envoisDates[i - 1].quand, 150ms) << envoisDates[i];
    EXPECT_EQ(envoisDates.back().niveau, 0.4);
}

// Never two sends at once: a wish during a send only changes the level the next one carries, planned from
// the start of the one running.
TEST_F(EtatVolume, UnSouhaitPendantUnEnvoiAttendSaFin) {
    const Id bureau("bureau");
    vue(bureau, "Bureau", EtatEnceinte::allumee(0.5));
    const struct {
        const Id& piece;
        Auralin::Duree reponse;
        Auralin::Duree suivant;
    } cas[] = {{salon, 400ms, 400ms}, {bureau, 100ms, 150ms}};
    for (const auto& c : cas) {
        envoi->repond(Operation::regleVolume, std::nullopt, c.reponse);
        etat->regleVolume(c.piece, 0.6);
    }
    jusqua(50ms);
    for (const auto& c : cas)
        for (const double niveau : {0.7, 0.8})
            etat->regleVolume(c.piece, niveau);
    jusqua(1s);
    EXPECT_EQ(envoisDates,
              (std::vector<Envoi>{
                  {0ms, "salon", 0.6}, {0ms, "bureau", 0.6}, {150ms, "bureau", 0.8}, {400ms, "salon", 0.8}}));
}

// The pending level stays shown until the speaker shows it within 0.0005; the same level is sent again when
// asked again, whatever the speaker shows.
TEST_F(EtatVolume, LeNiveauDemandeResteJusquAuNiveauVuEnPlace) {
    publie(salon, EtatEnceinte::allumee(0.5006));
    etat->regleVolume(salon, 0.5);
    temps.avance(1s);
    EXPECT_EQ(etat->volumesDemandes().count(salon), 1u);

    publie(salon, EtatEnceinte::allumee(0.5004));
    etat->regleVolume(salon, 0.5);
    temps.avance(1s);
    EXPECT_EQ(etat->volumesDemandes().count(salon), 0u);
    EXPECT_EQ(envois(salon), (std::vector<double>{0.5, 0.5}));

    // Still connecting: sent, and kept until the speaker is on.
    publie(salon, EtatEnceinte::connexion());
    etat->regleVolume(salon, 0.3);
    temps.avance(1s);
    EXPECT_EQ(envois(salon).back(), 0.3);
    EXPECT_EQ(etat->volumesDemandes().at(salon), 0.3);
}

TEST_F(EtatVolume, UnePieceEteinteGardeLeNiveauPourSonProchainAllumage) {
    const Id cuisine("cuisine");
    vue(cuisine, "Cuisine", EtatEnceinte::eteinte());
    etat->regleVolume(cuisine, 0.35);
    temps.avance(1s);
    EXPECT_EQ(envois(cuisine), std::vector<double>{});
    EXPECT_EQ(etat->compteursVolume(cuisine), (CompteursVolume{1, 0, 1}));
    EXPECT_EQ(etat->volumesDemandes().count(cuisine), 0u);
    EXPECT_EQ(preferences->volumeDe(cuisine), 0.35);
    EXPECT_EQ(nouvellesLignes().back(), "volume « Cuisine » : 0.35 retenu pour le prochain allumage");
}

// A refusal becomes the room's volume error, drops its pending level and makes the keys skip the speaker;
// the next wish clears the error.
TEST_F(EtatVolume, UnRefusDevientLErreurDeVolumeDeLaPiece) {
    envoi->repond(Operation::regleVolume, AuralinAirPlay::ErreurAirPlay::volumeNonApplique());
    etat->regleVolume(salon, 0.9);
    temps.avance(1s);
    EXPECT_EQ(etat->erreursVolume().count(salon), 1u);
    EXPECT_EQ(etat->volumesDemandes().count(salon), 0u);
    EXPECT_TRUE(etat->refusVolumeRecents().contains(salon));
    const auto ligne = nouvellesLignes().back();
    EXPECT_TRUE(ligne.starts_with("volume « Salon » : 0.90 refusé, ")) << ligne;
    EXPECT_NE(ligne.find(" ; "), std::string::npos) << ligne;

    etat->regleVolume(salon, 0.8);
    EXPECT_EQ(etat->erreursVolume().count(salon), 0u);
    temps.avance(10s);
    EXPECT_FALSE(etat->refusVolumeRecents().contains(salon));
}

TEST_F(EtatVolume, LesNiveauxHorsBornesSontRamenesEtLesNonFinisRefuses) {
    etat->regleVolume(salon, 1.7);
    temps.avance(1s);
    etat->regleVolume(salon, -0.2);
    temps.avance(1s);
    EXPECT_EQ(envois(salon), (std::vector<double>{1.0, 0.0}));
    nouvellesLignes();

    const auto compteurs = etat->compteursVolume(salon);
    const auto retenue = preferences->pieces();
    for (const double niveau : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        etat->regleVolume(salon, niveau);
        temps.avance(1s);
    }
    EXPECT_EQ(nouvellesLignes(), (std::vector<std::string>{"volume « Salon » : valeur refusée (nan)",
                                                           "volume « Salon » : valeur refusée (inf)"}));
    EXPECT_EQ(etat->compteursVolume(salon), compteurs);
    EXPECT_EQ(preferences->pieces(), retenue);
    EXPECT_EQ(envois(salon).size(), 2u);
}

// Waiting for a room to settle: at once for a room never touched, at most 10 s for a send stuck in the
// sender.
TEST_F(EtatVolume, VolumeRegleAttendAuPlusDixSecondes) {
    const auto attend = [&](const Id& id) {
        const auto debut = temps.maintenant();
        temps.execute([&]() -> asio::awaitable<void> { co_await etat->volumeRegle(id); }());
        return temps.maintenant() - debut;
    };
    EXPECT_EQ(attend(Id("jamais")), 0s);
    auto porte = envoi->retiens(Operation::regleVolume);
    etat->regleVolume(salon, 0.1);
    EXPECT_EQ(attend(salon), 10s);
    porte->ouvre();
}

} // namespace
} // namespace AuralinTests
