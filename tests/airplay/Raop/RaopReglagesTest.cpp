/*
 * Pins the defaults of the session settings, the presets built from them, and the names used to
 * choose them. A point names one difference between our form and the reference's: prends() puts it
 * in one form or the other and estCommeTemoin() reads it back. The presets start from opposite
 * ends: commeTemoin() takes every point except those given, nousAvecTemoin() only those given.
 * regleSansOrigine is not a point, so the presets handle it apart and prends() leaves it alone.
 * The last tests cover raw values, order, descriptions and the parsing of lists.
 */
#include "airplay/Raop/RaopReglages.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using E = RaopEcartTemoin;

namespace {

// Every field, so that a preset that touches one field too many shows which.
void attendsMemesChamps(const RaopReglages& a, const RaopReglages& b) {
    // The fields are listed by hand: one added to RaopReglages must be added here too, or a preset
    // that changes it would go unseen.
    EXPECT_EQ(a.trames, b.trames);
    EXPECT_EQ(a.marqueur, b.marqueur);
    EXPECT_EQ(a.authSetup, b.authSetup);
    EXPECT_EQ(a.regleSansOrigine, b.regleSansOrigine);
    EXPECT_EQ(a.delaiRequete, b.delaiRequete);
    EXPECT_EQ(a.periodeMaintien, b.periodeMaintien);
    EXPECT_EQ(a.authSetupEnHTTP, b.authSetupEnHTTP);
    EXPECT_EQ(a.optionsAvantAnnounce, b.optionsAvantAnnounce);
    EXPECT_EQ(a.sdpLigneVide, b.sdpLigneVide);
    EXPECT_EQ(a.transportInterleaved, b.transportInterleaved);
    EXPECT_EQ(a.volumeAvantRecord, b.volumeAvantRecord);
    EXPECT_EQ(a.lisOrigineAvantRecord, b.lisOrigineAvantRecord);
    EXPECT_EQ(a.amorce, b.amorce);
    EXPECT_EQ(a.jonctionContigue, b.jonctionContigue);
    EXPECT_EQ(a.dureeAmorce, b.dureeAmorce);
    EXPECT_EQ(a.synchroAvantRecord, b.synchroAvantRecord);
    EXPECT_EQ(a.progression, b.progression);
    EXPECT_EQ(a.dmap, b.dmap);
    EXPECT_EQ(a.feedback, b.feedback);
    EXPECT_EQ(a.recordNu, b.recordNu);
    EXPECT_EQ(a.flushApresRecord, b.flushApresRecord);
    EXPECT_EQ(a.tempsCommeTemoin, b.tempsCommeTemoin);
    EXPECT_EQ(a.dureeAnnoncee, b.dureeAnnoncee);
}

TEST(RaopReglages, ValeursParDefaut) {
    const RaopReglages r;
    EXPECT_EQ(r.trames, RaopTrames::compressees);
    EXPECT_FALSE(r.marqueur);
    EXPECT_TRUE(r.authSetup);
    EXPECT_FALSE(r.regleSansOrigine);
    EXPECT_EQ(r.delaiRequete, 5s);
    EXPECT_EQ(r.periodeMaintien, 10s);
    EXPECT_FALSE(r.authSetupEnHTTP);
    EXPECT_TRUE(r.optionsAvantAnnounce);
    EXPECT_TRUE(r.sdpLigneVide);
    EXPECT_FALSE(r.transportInterleaved);
    EXPECT_FALSE(r.volumeAvantRecord);
    EXPECT_TRUE(r.lisOrigineAvantRecord);
    EXPECT_TRUE(r.amorce);
    EXPECT_FALSE(r.jonctionContigue);
    EXPECT_EQ(r.dureeAmorce, 1730ms);
    EXPECT_FALSE(r.synchroAvantRecord);
    EXPECT_EQ(r.progression, RaopProgression::fluxApres);
    EXPECT_FALSE(r.dmap);
    EXPECT_FALSE(r.feedback);
    EXPECT_FALSE(r.recordNu);
    EXPECT_FALSE(r.flushApresRecord);
    EXPECT_FALSE(r.tempsCommeTemoin);
    EXPECT_EQ(r.dureeAnnoncee, std::nullopt);
    // The defaults are our form at every point, which is why the tests below can use a default
    // object as the expected result.
    for (const auto point : tousLesEcartsTemoin) EXPECT_FALSE(r.estCommeTemoin(point)) << valeurBrute(point);
}

TEST(RaopReglages, CommeTemoinPrendLaFormeDuTemoinPartoutSaufCeQuiEstExclu) {
    const auto tout = RaopReglages::commeTemoin();
    for (const auto point : tousLesEcartsTemoin) EXPECT_TRUE(tout.estCommeTemoin(point)) << valeurBrute(point);
    EXPECT_TRUE(tout.regleSansOrigine);
    EXPECT_EQ(tout.trames, RaopTrames::brutes);
    EXPECT_EQ(tout.progression, RaopProgression::duree);
    // The preset chooses the progression with a duration but does not supply the duration.
    EXPECT_EQ(tout.dureeAnnoncee, std::nullopt);

    const auto sauf = RaopReglages::commeTemoin({E::volume, E::trames});
    // Excluding the volume point puts back its place after RECORD, but volumes are still set
    // without their origin: that setting comes with the preset, not with the point.
    EXPECT_FALSE(sauf.volumeAvantRecord);
    EXPECT_EQ(sauf.trames, RaopTrames::compressees);
    EXPECT_TRUE(sauf.regleSansOrigine);
    for (const auto point : tousLesEcartsTemoin)
        EXPECT_EQ(sauf.estCommeTemoin(point), point != E::volume && point != E::trames) << valeurBrute(point);

    // Excluding every point leaves the defaults, but for volumes set without their origin.
    const std::set<E> tous(tousLesEcartsTemoin.begin(), tousLesEcartsTemoin.end());
    auto attendu = RaopReglages();
    attendu.regleSansOrigine = true;
    attendsMemesChamps(RaopReglages::commeTemoin(tous), attendu);
}

TEST(RaopReglages, NousAvecTemoinNePrendQueLesPointsDonnes) {
    // With no point given, the preset is exactly the defaults, regleSansOrigine included.
    attendsMemesChamps(RaopReglages::nousAvecTemoin({}), RaopReglages());

    const auto volume = RaopReglages::nousAvecTemoin({E::volume});
    EXPECT_TRUE(volume.volumeAvantRecord);
    // The volume point brings this setting along in this preset; the sdp point below does not.
    EXPECT_TRUE(volume.regleSansOrigine);

    const auto sdp = RaopReglages::nousAvecTemoin({E::sdp});
    // The reference's form is not always the true value of a switch: for the SDP it is the absence
    // of the empty line.
    EXPECT_FALSE(sdp.sdpLigneVide);
    EXPECT_FALSE(sdp.regleSansOrigine);
    for (const auto point : tousLesEcartsTemoin) EXPECT_EQ(sdp.estCommeTemoin(point), point == E::sdp);
}

TEST(RaopReglages, PrendsNeToucheQueLInterrupteurDuPoint) {
    for (const auto point : tousLesEcartsTemoin) {
        SCOPED_TRACE(valeurBrute(point));
        RaopReglages r;
        r.prends(point, true);
        EXPECT_TRUE(r.estCommeTemoin(point));
        // Counting the points that read as the reference's shows that no two points share a
        // switch: setting one must not turn on another.
        EXPECT_EQ(std::count_if(tousLesEcartsTemoin.begin(), tousLesEcartsTemoin.end(),
                                [&](E p) { return r.estCommeTemoin(p); }),
                  1);
        // prends() leaves this alone even for the volume point, unlike nousAvecTemoin().
        EXPECT_FALSE(r.regleSansOrigine);
        r.prends(point, false);
        // Going back must restore every field, not only make the point read false.
        attendsMemesChamps(r, RaopReglages());
    }

    RaopReglages r;
    r.prends(E::amorce, true);
    // Another inverted switch: the reference's form has no opening silence, so taking it turns
    // amorce off.
    EXPECT_FALSE(r.amorce);
    // prends() with false writes our form whatever the field held; it does not bring back an
    // earlier value.
    r.optionsAvantAnnounce = false;
    r.prends(E::options, false);
    EXPECT_TRUE(r.optionsAvantAnnounce);
    // A progression in neither form goes back to the library's.
    r.progression = RaopProgression::aucune;
    // Four progressions but two forms: only duree reads as the reference's, so aucune and flux
    // both give false without being our default.
    EXPECT_FALSE(r.estCommeTemoin(E::progress));
    r.prends(E::progress, false);
    EXPECT_EQ(r.progression, RaopProgression::fluxApres);
    r.progression = RaopProgression::flux;
    EXPECT_FALSE(r.estCommeTemoin(E::progress));
}

TEST(RaopEcartTemoin, ValeursBrutesOrdreEtFormes) {
    EXPECT_EQ(valeurBrute(E::authHttp), "auth-http");
    EXPECT_EQ(ecartTemoinDepuisValeurBrute("auth-http"), E::authHttp);
    // Raw values are matched exactly here; it is the list parser below that accepts capitals.
    EXPECT_EQ(ecartTemoinDepuisValeurBrute("AUTH-HTTP"), std::nullopt);
    for (const auto point : tousLesEcartsTemoin) EXPECT_EQ(ecartTemoinDepuisValeurBrute(valeurBrute(point)), point);

    EXPECT_LT(E::authHttp, E::options);
    EXPECT_LT(E::flush, E::temps);
    // A copy, reversed and then sorted, must come back to the declared list: this proves that the
    // list is in increasing order, the order in which a std::set of points is walked.
    auto inverse = tousLesEcartsTemoin;
    std::reverse(inverse.begin(), inverse.end());
    std::sort(inverse.begin(), inverse.end());
    EXPECT_EQ(inverse, tousLesEcartsTemoin);

    EXPECT_EQ(formes(E::marqueur).temoin, "bit de marque sur le premier paquet (80 e0)");
    EXPECT_EQ(formes(E::marqueur).nous, "aucun bit de marque (80 60)");
    EXPECT_EQ(formes(E::amorce).nous, "1,7 s de silence de la session, puis saut d'horodatage");
    EXPECT_THAT(std::string(formes(E::progress).nous),
                testing::StartsWith("SET_PARAMETER progress juste après le RECORD : début = maintenant = fin (flux "
                                    "sans fin, "));
    EXPECT_THAT(std::string(formes(E::progress).nous), testing::EndsWith(")"));
    for (const auto point : tousLesEcartsTemoin) {
        EXPECT_FALSE(formes(point).temoin.empty());
        // Two equal texts would describe a difference that cannot be seen.
        EXPECT_NE(formes(point).temoin, formes(point).nous);
    }
}

TEST(RaopEcartTemoin, ListeLitDesPointsSeparesParDesVirgules) {
    struct Cas {
        std::string texte;
        std::set<E> ecarts;
        std::vector<std::string> inconnus;
    };
    // Pieces are cut at commas, trimmed, then put in lower case. A piece that is empty before
    // trimming is skipped, but one made only of blanks is reported as an unknown "", which is
    // where the second unknown of the first case comes from. Unknown names are kept in order, and
    // a repeated point counts once.
    const Cas cas[] = {
        {"AUTH-HTTP, sdp,,foo , ", {E::authHttp, E::sdp}, {"foo", ""}},
        {"", {}, {}},
        {",amorce,amorce,", {E::amorce}, {}},
        // Tabs and every space separator are blanks (no-break, em and ideographic spaces); line breaks are not.
        {"\t\u00A0Temps\u2003\u3000,\nflush", {E::temps}, {"\nflush"}},
        // Lower case by Unicode's rules, not ASCII's.
        {"ÉCART,Ⅻ", {}, {"écart", "ⅻ"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        const auto liste = listeEcartsTemoin(c.texte);
        EXPECT_EQ(liste.ecarts, c.ecarts);
        EXPECT_EQ(liste.inconnus, c.inconnus);
    }
}

TEST(RaopTramesEtProgression, ValeursBrutesEtEncodages) {
    // Raw frames are built from PCM blocks, while compressed ones need blocks already in ALAC.
    EXPECT_EQ(encodageAttendu(RaopTrames::brutes), AudioEncodage::pcm);
    EXPECT_EQ(encodageAttendu(RaopTrames::compressees), AudioEncodage::alac);
    EXPECT_EQ(tramesDepuisValeurBrute("brutes"), RaopTrames::brutes);
    EXPECT_EQ(valeurBrute(RaopTrames::compressees), "compressees");

    EXPECT_EQ(valeursDesProgressions(), "flux, flux-apres, duree ou aucune");
    EXPECT_EQ(progressionDepuisValeurBrute("flux-apres"), RaopProgression::fluxApres);
    // The raw value has a hyphen; the enumerator's own spelling is not accepted.
    EXPECT_EQ(progressionDepuisValeurBrute("fluxApres"), std::nullopt);
    // Only one progression is sent after RECORD, and it is the default one.
    for (const auto p : toutesLesProgressions) EXPECT_EQ(apresRecord(p), p == RaopProgression::fluxApres);
}

} // namespace
