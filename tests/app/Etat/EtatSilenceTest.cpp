// Releasing the rooms after a long silence, on virtual time: what counts as silence and why, what restarts
// the count, and the release itself.

#include "tests/app/Etat/BancEtat.hpp"

#include "fondation/Tache.hpp"

#include <chrono>

using namespace std::chrono_literals;
using Auralin::Duree;
using AuralinAirPlay::EtatEnceinte;

namespace AuralinTests {
namespace {

class EtatSilence : public BancEtat {
protected:
    const Id salon{"SALON"};
    const Id cuisine{"CUISINE"};

    // Salon is on; Musique's player is open and says `etatDit` when read.
    void lanceSalonAllume(const std::string& etatDit = "") {
        lecteurs.etatsLus[AppEnEcoute::musique] = etatDit;
        lecteurs.ouvre(AppEnEcoute::musique, 20);
        cree();
        lance();
        envoi->publieEnceintes({enceinte(salon, "Salon"), enceinte(cuisine, "Cuisine")});
        envoi->publieEtats({{salon, EtatEnceinte::allumee(0.5)}});
        temps.executePrets();
    }

    std::vector<std::string> silences() const { return lignesQui("silence"); }
};

TEST_F(EtatSilence, PourquoiLaSourceSeTait) {
    const auto fin = " ; pièces libérées dans 300.00 s si rien ne revient";
    // Musique plays and is the source, then says `dit` while its output stays open; no sound at all for none.
    const struct {
        std::optional<std::string> dit;
        std::string attendue;
    } cas[] = {
        {std::nullopt, "silence : « aucune source » ne sort plus de son"},
        {"Paused", "silence : « com.apple.Music » se dit en pause (sa sortie reste ouverte)"},
        {"Stopped", "silence : « com.apple.Music » se dit arrêtée (sa sortie reste ouverte)"},
    };
    for (const auto& c : cas) {
        quitte();
        lignes.clear();
        son = std::make_shared<SonScripte>();
        lanceSalonAllume("Playing");
        if (c.dit) {
            clients({{2, "rhythmbox"}});
            ASSERT_EQ(etat->source(), Auralin::SourceCapture::app(Auralin::AppSuivie::musique)) << journal();
            lecteurs.notifie(AppEnEcoute::musique, *c.dit);
        }
        temps.avance(1s);
        EXPECT_EQ(silences(), std::vector<std::string>{c.attendue + fin}) << journal();
    }
}

TEST_F(EtatSilence, UnePauseLibereLesPiecesAuBoutDuDelai) {
    lanceSalonAllume("Playing");
    clients({{2, "rhythmbox"}});
    temps.avance(10s);
    ASSERT_TRUE(silences().empty()) << journal();
    lecteurs.notifie(AppEnEcoute::musique, "Paused");
    temps.avance(400s);
    const auto debut = instantsDe("silence : ");
    const auto liberation = instantsDe("libération : ");
    ASSERT_FALSE(debut.empty()) << journal();
    ASSERT_EQ(liberation.size(), 1u) << journal();
    EXPECT_EQ(liberation[0] - debut[0], 300s);
    EXPECT_EQ(
        lignesQui("libération : ").front(),
        "libération : la source se tait (plus de son, en pause, ou que des zéros) depuis 300.00 s (délai "
        "300.00 s) : « Salon » éteinte(s) et libérée(s), volumes remis ; rallumage d'un clic seulement");
    EXPECT_EQ(lignesQui("libération faite en ").size(), 1u);
    EXPECT_EQ(lignesQui("arrêt 3/3 ").size(), 1u) << journal();
}

TEST_F(EtatSilence, LeSonQuiRevientOuUneActiviteRelancentLeDecompte) {
    lanceSalonAllume();
    temps.avance(1s);
    ASSERT_EQ(etat->silenceEnCours(), Duree(500ms)) << journal();

    // Sound again about 100 s later: the silence ends with a line, the next one counts from zero.
    temps.avance(99500ms);
    clients({{2, "rhythmbox"}});
    temps.avance(500ms);
    EXPECT_TRUE(
        ecrite("silence fini après 100.50 s : la source joue de nouveau, les pièces restent allumées"))
        << journal();
    EXPECT_EQ(etat->silenceEnCours(), std::nullopt);
    clients({{2, "rhythmbox", false}});
    temps.avance(500ms);
    ASSERT_EQ(etat->silenceEnCours(), 0s);

    // A click on a room 250 s into the silence: the release comes 300 s after the click.
    temps.avance(250s);
    Auralin::lance(temps.executeur(), etat->allume(cuisine));
    const auto clic = temps.ecoule();
    temps.avance(299s);
    EXPECT_TRUE(lignesQui("libération : ").empty()) << journal();
    temps.avance(2s);
    ASSERT_EQ(instantsDe("libération : ").size(), 1u) << journal();
    EXPECT_LE(instantsDe("libération : ")[0] - clic, Duree(300500ms));
}

TEST_F(EtatSilence, UneCaptureQuiNeLivreQueDesZerosEstUnSilence) {
    lanceSalonAllume("Playing");
    clients({{2, "rhythmbox"}});
    ASSERT_TRUE(jusqua([&] { return etat->capture().cas() == Auralin::EtatCapture::Cas::active; }))
        << journal();
    // Zeros in 10 ms cycles, as the sound server delivers them: the level is measured over whole seconds.
    const auto zeros = [&](int cycles) {
        for (int i = 0; i < cycles; ++i)
            prises.back()->cycle(480, 0.0f);
    };
    // Not yet a second of frames: a capture that has just started is never mute.
    zeros(95);
    temps.avance(1s);
    EXPECT_TRUE(silences().empty()) << journal();
    zeros(200);
    temps.avance(1s);
    EXPECT_EQ(silences(),
              std::vector<std::string>{"silence : « com.apple.Music » ne sort que des zéros ; pièces "
                                       "libérées dans 300.00 s si rien ne revient"})
        << journal();
}

TEST_F(EtatSilence, UneCaptureEnEchecEstUnSilenceQuiLeDit) {
    lanceSalonAllume("Playing");
    clients({{2, "rhythmbox"}});
    etat->captureFactice.regle(
        Auralin::EtatCapture::echec(Auralin::EchecCapture::tap(Auralin::ErreurCapture::creationTap(-1))));
    etat->delaiLiberation.regle(10s);
    temps.avance(20s);
    EXPECT_EQ(silences().front(),
              "silence : « com.apple.Music » joue, mais la capture est en échec (rien n'est "
              "envoyé) ; pièces libérées dans 10.00 s si rien ne revient")
        << journal();
    ASSERT_FALSE(lignesQui("libération : ").empty()) << journal();
    EXPECT_TRUE(
        lignesQui("libération : ")
            .front()
            .starts_with("libération : la capture est en échec depuis 10.00 s (délai 10.00 s) : « Salon » "));
}

TEST_F(EtatSilence, SansPieceAllumeeLeDecompteTombeSansLigne) {
    lanceSalonAllume();
    temps.avance(100s);
    ASSERT_TRUE(etat->silenceEnCours());
    envoi->publieEtats({});
    temps.avance(400s);
    EXPECT_EQ(etat->silenceEnCours(), std::nullopt);
    EXPECT_EQ(silences().size(), 1u) << journal();
    EXPECT_TRUE(lignesQui("libération").empty()) << journal();
}


// At rest (no room, nothing said, nothing captured) the state holds no timer at all; each event that gives
// the half-second loop something to watch wakes it, and its results come at the instants they always did.
TEST_F(EtatSilence, AuReposRienNeVeilleEtUnePieceAllumeeLanceLeDecompte) {
    cree();
    lance();
    envoi->publieEnceintes({enceinte(salon, "Salon")});
    temps.avance(60s);
    EXPECT_EQ(temps.executePrets(), Auralin::Instant::max()) << journal();

    envoi->publieEtats({{salon, EtatEnceinte::allumee(0.5)}});
    temps.avance(300500ms);
    EXPECT_EQ(instantsDe("silence : "), std::vector<Duree>{60500ms}) << journal();
    EXPECT_EQ(instantsDe("libération : "), std::vector<Duree>{360500ms}) << journal();
    // The speaker off and quiet again: back to rest.
    envoi->publieEtats({});
    temps.avance(10s);
    EXPECT_EQ(temps.executePrets(), Auralin::Instant::max()) << journal();
}

TEST_F(EtatSilence, ApresLeReposUneAppQuiSeDitEnLectureSansSonEstAilleursDeuxSecondesPlusTard) {
    lecteurs.ouvre(AppEnEcoute::spotify, 10);
    cree();
    lance();
    clients({});
    temps.avance(60s);
    EXPECT_EQ(temps.executePrets(), Auralin::Instant::max()) << journal();

    lecteurs.notifie(AppEnEcoute::spotify, "Playing");
    temps.avance(1500ms);
    EXPECT_FALSE(etat->joueSurUnAutreAppareil(Auralin::AppSuivie::spotify));
    temps.avance(1s);
    EXPECT_TRUE(etat->joueSurUnAutreAppareil(Auralin::AppSuivie::spotify));
    EXPECT_EQ(instantsDe("en écoute : « com.spotify.client » se dit en lecture sans sortir de son"),
              std::vector<Duree>{62s})
        << journal();
    temps.avance(1s);
    EXPECT_EQ(temps.executePrets(), Auralin::Instant::max()) << journal();
}

} // namespace
} // namespace AuralinTests
