/*
 * Checks which header the panel shows for given readings, then which footer and room list follow
 * from a header. The helpers source and joue assemble the readings, and enTeteEnAnglais turns them
 * into an EnTete under English so that its labels can be compared. A header takes one of three
 * forms here: a track, a source alone, or nothing playing; enMorceau has a value only for the
 * first, so tests assert it before reading fields where its presence is itself in question. The
 * ReglesPanneau tests skip the readings and pass ready-made headers to the rules.
 */
#include "app/Panneau/EnTete.hpp"
#include "app/Panneau/ReglesPanneau.hpp"

#include "app/Etat/Texte.hpp"

#include <gtest/gtest.h>

using namespace Auralin;

namespace {

// Control is allowed by default, so only the test about the commands has to name a pilotage.
SourceEnEcoute source(AppEnEcoute app, LectureEnEcoute lecture, std::optional<MorceauEnEcoute> morceau,
                      PilotageEnEcoute pilotage = PilotageEnEcoute::autorise) {
    return {app, lecture, std::move(morceau), pilotage};
}

// The app is given twice, inside s as an AppEnEcoute and here as an AppSuivie. The two are
// separate readings, and callers must keep them in agreement.
LecturesEnTete joue(SourceEnEcoute s, AppSuivie app) {
    LecturesEnTete lectures;
    lectures.enEcoute = EtatEnEcoute::depuis(std::move(s));
    lectures.appEnEcoute = app;
    return lectures;
}

// The artwork has bytes and no address, the reverse of the address-only case below. The tests look
// only at whether artwork is present, so three arbitrary bytes are enough.
MorceauEnEcoute piste() {
    return {"Titre", "Artiste", std::nullopt, PochetteEnEcoute(PochetteEnEcoute::Octets{1, 2, 3}, std::nullopt)};
}

EnTete enTeteEnAnglais(const LecturesEnTete& lectures) {
    return Texte::enLangue(Langue::anglais, [&] { return EnTete::de(lectures); });
}

TEST(EnTete, uneAppForceeQuiNeJouePasPasseAvantLAppQuiJoue) {
    // Musique plays with a full track while the forced app is Spotify: the header must name
    // Spotify as not playing and show nothing of the other app's track.
    auto lectures = joue(source(AppEnEcoute::musique, LectureEnEcoute::joue, piste()), AppSuivie::musique);
    lectures.modeSource = ModeSource::forcee(SourceCapture::app(AppSuivie::spotify));
    EXPECT_EQ(enTeteEnAnglais(lectures), EnTete::sourceSeule({AppSuivie::spotify, "Spotify", "Not playing"}));

    // Forced to the app that plays: its track.
    lectures.modeSource = ModeSource::forcee(SourceCapture::app(AppSuivie::musique));
    ASSERT_TRUE(enTeteEnAnglais(lectures).enMorceau());
    EXPECT_EQ(enTeteEnAnglais(lectures).enMorceau()->titre, "Titre");
}

TEST(EnTete, lesChampsDuMorceau) {
    // No title: the app's name, and nothing else of the track.
    const auto sansTitre = enTeteEnAnglais(joue(
        source(AppEnEcoute::spotify, LectureEnEcoute::joue, MorceauEnEcoute{}), AppSuivie::spotify));
    ASSERT_TRUE(sansTitre.enMorceau());
    EXPECT_EQ(sansTitre.enMorceau()->titre, "Spotify");
    EXPECT_FALSE(sansTitre.enMorceau()->artiste);
    EXPECT_FALSE(sansTitre.enMorceau()->pochette);

    // Artwork known only by its address is no artwork to draw.
    MorceauEnEcoute adresseSeule = piste();
    adresseSeule.pochette = PochetteEnEcoute(std::nullopt, "https://exemple.org/a.jpg");
    EXPECT_FALSE(enTeteEnAnglais(joue(source(AppEnEcoute::spotify, LectureEnEcoute::joue, adresseSeule),
                                AppSuivie::spotify))
                     .enMorceau()
                     ->pochette);

    // Paused: neither playing nor elsewhere, whatever the app says of other devices.
    auto enPause = joue(source(AppEnEcoute::spotify, LectureEnEcoute::enPause, piste()), AppSuivie::spotify);
    // Answers yes for whichever app is asked about, so a false ailleurs below can only come from
    // the pause.
    enPause.joueSurUnAutreAppareil = [](AppSuivie) { return true; };
    // The track is copied out because the header is a temporary that is gone at the end of this
    // statement.
    const auto morceau = *enTeteEnAnglais(enPause).enMorceau();
    EXPECT_FALSE(morceau.joue);
    EXPECT_FALSE(morceau.ailleurs);
    EXPECT_TRUE(morceau.pochette);
    EXPECT_EQ(morceau.artiste, "Artiste");

    // Only the playback state changes, from enPause to joue. The callback set above is still in
    // place and now makes ailleurs true.
    enPause.enEcoute = EtatEnEcoute::depuis(source(AppEnEcoute::spotify, LectureEnEcoute::joue, piste()));
    EXPECT_TRUE(enTeteEnAnglais(enPause).enMorceau()->ailleurs);
}

TEST(EnTete, lesCommandesSelonLePilotage) {
    // A permission still to be asked for keeps the commands, as a granted one does; only refuse
    // and impossible remove them.
    const std::vector<std::pair<PilotageEnEcoute, bool>> cas{{PilotageEnEcoute::autorise, true},
                                                             {PilotageEnEcoute::aDemander, true},
                                                             {PilotageEnEcoute::refuse, false},
                                                             {PilotageEnEcoute::impossible, false}};
    for (const auto& [pilotage, commandes] : cas)
        EXPECT_EQ(enTeteEnAnglais(joue(source(AppEnEcoute::spotify, LectureEnEcoute::joue, piste(), pilotage),
                                 AppSuivie::spotify))
                      .enMorceau()
                      ->commandes,
                  commandes)
            << valeurBrute(pilotage);
}

TEST(EnTete, unProcessusChoisiParSonNumeroEstUnLecteurDeTest) {
    for (bool lecture : {true, false}) {
        // Spotify is playing in both rounds, yet the process set as source wins. The detail then
        // follows lectureEnCours alone: true gives "Play", false gives "Not playing".
        auto lectures = joue(source(AppEnEcoute::spotify, LectureEnEcoute::joue, piste()), AppSuivie::spotify);
        lectures.source = SourceCapture::processus(4242);
        lectures.lectureEnCours = lecture;
        EXPECT_EQ(enTeteEnAnglais(lectures),
                  EnTete::sourceSeule({std::nullopt, "Test player", lecture ? "Play" : "Not playing"}));
    }
    // Default readings, with no app, no track and no forced source, give the empty header.
    EXPECT_TRUE(enTeteEnAnglais({}).estRienNeJoue());
}

TEST(ReglesPanneau, lePied) {
    // The track headers differ only in ailleurs, so a change of footer between them comes from
    // that field.
    const auto morceau = [](bool ailleurs) {
        return EnTete::morceau({AppSuivie::spotify, "Titre", std::nullopt, std::nullopt, true, ailleurs, true});
    };
    const auto processus = EnTete::sourceSeule({std::nullopt, "Test player", "Play"});
    const auto appForcee = EnTete::sourceSeule({AppSuivie::spotify, "Spotify", "Not playing"});
    struct Cas {
        EnTete enTete;
        bool surCeMac;
        bool echec;
        ContenuPied attendu;
    };
    // For a track playing elsewhere, only surCeMac matters and echec changes nothing. For a track
    // playing here, either flag is enough for musiqueSurCeMac, and with neither the footer is
    // autresSons. The test player behaves like a track playing here in the two cases listed, while
    // a forced app that is not playing gives rienNeJoue even when a flag is set.
    const std::vector<Cas> cas{
        {morceau(true), true, false, ContenuPied::surCeMac},
        {morceau(true), false, false, ContenuPied::autresSons},
        {morceau(true), false, true, ContenuPied::autresSons},
        {morceau(false), true, false, ContenuPied::musiqueSurCeMac},
        {morceau(false), false, true, ContenuPied::musiqueSurCeMac},
        {morceau(false), false, false, ContenuPied::autresSons},
        {processus, true, false, ContenuPied::musiqueSurCeMac},
        {processus, false, false, ContenuPied::autresSons},
        {appForcee, true, false, ContenuPied::rienNeJoue},
        {appForcee, false, true, ContenuPied::rienNeJoue},
        {EnTete::rienNeJoue(), false, false, ContenuPied::rienNeJoue},
    };
    for (std::size_t i = 0; i < cas.size(); ++i)
        EXPECT_EQ(contenuPied(cas[i].enTete, cas[i].surCeMac, cas[i].echec), cas[i].attendu) << "cas " << i;
}

TEST(ReglesPanneau, lesPiecesMontreesEtLeurPresentation) {
    const auto piece = [](EtatPiece etat) { return Piece::factice("Salon", GenrePiece::homePod, etat); };
    const auto rien = EnTete::rienNeJoue();
    // With nothing playing, the rooms appear only if at least one is on or connecting: one room
    // that is off is not enough, but adding a connecting one is. A source alone shows them even
    // when the list is empty.
    EXPECT_FALSE(piecesMontrees(rien, {}));
    EXPECT_FALSE(piecesMontrees(rien, {piece(EtatPiece::eteinte())}));
    EXPECT_TRUE(piecesMontrees(rien, {piece(EtatPiece::eteinte()), piece(EtatPiece::connexion())}));
    EXPECT_TRUE(piecesMontrees(rien, {piece(EtatPiece::allumee())}));
    EXPECT_TRUE(piecesMontrees(EnTete::sourceSeule({AppSuivie::spotify, "Spotify", "Not playing"}), {}));

    EXPECT_EQ(presentationPieces(0), PresentationPieces::aucunePiece);
    EXPECT_EQ(presentationPieces(1), PresentationPieces::liste);
    // Seven and eight pin the limit: seven rooms still fit the plain list, and the eighth makes it
    // scroll.
    EXPECT_EQ(presentationPieces(7), PresentationPieces::liste);
    EXPECT_EQ(presentationPieces(8), PresentationPieces::defilante);
}

} // namespace
