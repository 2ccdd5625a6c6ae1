/*
 * Tests one-shot observation of values. suivre runs a reading function, notes which observables it
 * read, and calls back at the first later change of one of them; the Suivi it returns keeps that
 * link alive. Following further changes therefore means calling suivre again from the callback,
 * which several tests do.
 */
#include "fondation/Observation.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace Auralin {
namespace {

struct Modele {
    // Declared first because members are built in order and the observables below are handed this
    // registry.
    RegistreObservation registre;
    Observable<int> niveau{registre, 1};
    Observable<std::string> nom{registre, "Salon"};
    Observable<std::map<std::string, int>> volumes{registre};
};

TEST(Observation, UneValeurEgaleNePrevientPasUneValeurNouvellePrevientUneFois) {
    Modele modele;
    int appels = 0;
    auto [lu, suivi] = suivre([&] { return modele.niveau(); }, [&] { ++appels; });
    EXPECT_EQ(lu, 1);

    modele.niveau.regle(1);
    EXPECT_EQ(appels, 0);
    EXPECT_TRUE(suivi.enCours());

    modele.niveau.regle(2);
    // The change to 2 already spent the subscription, so this one finds nobody to tell.
    modele.niveau.regle(3);
    EXPECT_EQ(appels, 1);
    EXPECT_FALSE(suivi.enCours());
}

TEST(Observation, SeulsLesChampsLusComptent) {
    Modele modele;
    int appels = 0;
    auto suivi = suivre([&] { (void)modele.nom(); }, [&] { ++appels; });
    modele.niveau.regle(7);
    EXPECT_EQ(appels, 0);
    modele.nom.regle("Cuisine");
    EXPECT_EQ(appels, 1);
}

TEST(Observation, UnChangementSurPlacePrevientToujours) {
    Modele modele;
    int appels = 0;
    auto suivi = suivre([&] { (void)modele.volumes(); }, [&] { ++appels; });
    modele.volumes.modifie([](auto& volumes) { volumes["a"] = 0; });
    EXPECT_EQ(appels, 1);
}

TEST(Observation, LeReArmementSuitLeChangementSuivant) {
    Modele modele;
    std::vector<int> vus;
    Suivi suivi;
    // A named std::function lets the inner callback call arme again by reference.
    std::function<void()> arme = [&] {
        // The callback reads niveau at once, inside regle, so the new value must be stored before
        // observers are called.
        auto [niveau, nouveau] = suivre([&] { return modele.niveau(); }, [&] { arme(); });
        vus.push_back(niveau);
        // The new Suivi has to be kept: dropped at the end of this call, it would end the
        // observation and the next change would go unheard.
        suivi = std::move(nouveau);
    };
    arme();
    modele.niveau.regle(2);
    modele.niveau.regle(3);
    EXPECT_EQ(vus, (std::vector<int>{1, 2, 3}));
}

TEST(Observation, RienNArriveApresLaFinDuSuiviOuDeLObjet) {
    int appels = 0;
    {
        Modele modele;
        {
            auto suivi = suivre([&] { (void)modele.niveau(); }, [&] { ++appels; });
        }
        modele.niveau.regle(2);
    }
    EXPECT_EQ(appels, 0);

    // Here the Suivi outlives the object it watches, whose destruction must not count as a change.
    std::optional<Suivi> suivi;
    {
        Modele modele;
        suivi = suivre([&] { (void)modele.niveau(); }, [&] { ++appels; });
    }
    EXPECT_EQ(appels, 0);
}

// A view that reads two objects and re-arms at every change of one of them leaves nothing piling up in the
// other, which never changes; nor do observations dropped before any change.
TEST(Observation, LesSuivisFinisNeSAccumulentPasDansLesAutresObjetsLus) {
    Modele change;
    Modele fixe;
    Suivi suivi;
    std::function<void()> arme = [&] {
        suivi = suivre([&] { (void)change.niveau(), (void)fixe.nom(); }, [&] { arme(); });
    };
    arme();
    for (int i = 2; i < 1000; ++i) change.niveau.regle(i);
    for (int i = 0; i < 1000; ++i) (void)suivre([&] { (void)fixe.niveau(); }, [] {});
    EXPECT_TRUE(suivi.enCours());
    // The bound tolerates a few finished entries, but not the 998 re-arms and 1000 dropped
    // observations made above.
    EXPECT_LE(fixe.registre.inscriptions(), 8U);
    fixe.nom.regle("Cuisine");
    EXPECT_EQ(fixe.registre.inscriptions(), 1U); // the re-armed one
}

TEST(Observation, DesLecturesImbriqueesSontSuiviesApart) {
    Modele modele;
    int exterieur = 0;
    int interieur = 0;
    Suivi suiviInterieur;
    auto suiviExterieur = suivre(
        [&] {
            (void)modele.niveau();
            // The read of nom belongs to the inner tracking alone, so changing it leaves the outer
            // one armed.
            suiviInterieur = suivre([&] { (void)modele.nom(); }, [&] { ++interieur; });
        },
        [&] { ++exterieur; });
    modele.nom.regle("Cuisine");
    EXPECT_EQ(interieur, 1);
    EXPECT_EQ(exterieur, 0);
    modele.niveau.regle(5);
    EXPECT_EQ(exterieur, 1);
}

} // namespace
} // namespace Auralin
