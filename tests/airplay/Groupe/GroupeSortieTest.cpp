// The step machine both outputs share, over a fake session: what each operation does before, during and
// after a session, and how the session's states and report come through.

#include "airplay/Groupe/GroupeVolume.hpp"

#include "tests/airplay/Groupe/BancSortie.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

using namespace AuralinAirPlay;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

constexpr double volumeNaN = std::numeric_limits<double>::quiet_NaN();
// The answer expected from an operation that needs a session when the output has none.
const auto pasOuverte = ErreurAirPlay::etatInvalide("sortie pas ouverte");

// Each test below runs once per output type. The base class depends on Type, so its members are
// found only through this->.
template <typename Type> class GroupeSortieCommune : public testing::Test, public BancSortie<Type> {};
using Types = testing::Types<SortieAirPlayDeTest, SortieRaopDeTest>;
TYPED_TEST_SUITE(GroupeSortieCommune, Types);

TYPED_TEST(GroupeSortieCommune, SansSessionRienNePasseEtLeBilanEstCeluiDeBase) {
    auto sortie = this->sortie();
    EXPECT_EQ(this->echec(sortie->vide()), pasOuverte);
    EXPECT_EQ(this->echec(sortie->reprend()), pasOuverte);
    EXPECT_EQ(this->echec(sortie->regleVolume(0.5)), pasOuverte);
    // Returns nothing to check: without a session the block is simply dropped.
    sortie->recois(AudioBloc{});

    auto etats = sortie->etats();
    // Up to five states are asked for and one comes, so the stream ends after the closed state
    // instead of waiting for more.
    EXPECT_EQ(this->lis(etats, 5), std::vector{GroupeEtatSortie::fermee()});

    const auto bilan = this->resultat(sortie->bilan());
    EXPECT_EQ(bilan.nom, "Salon AA");
    EXPECT_EQ(bilan.adresse, "127.0.0.1");
    EXPECT_EQ(bilan.protocole, TypeParam::protocole);
    EXPECT_EQ(bilan.etat, GroupeEtatSortie::fermee());
    EXPECT_TRUE(bilan.etapes.empty());
    // True with an empty list of steps: no step has failed.
    EXPECT_TRUE(bilan.etapesReussies);
    EXPECT_TRUE(bilan.evenements.empty());
    EXPECT_EQ(this->sessionsFaites, 0);
}

TYPED_TEST(GroupeSortieCommune, FermeeAvantDOuvrirElleNOuvreJamais) {
    auto sortie = this->sortie();
    this->temps.execute(sortie->ferme());
    // A second close, still with no session, must be as harmless as the first.
    this->temps.execute(sortie->ferme());
    // Closing first is final: the opening ends as cancelled, not as an invalid state.
    EXPECT_EQ(this->echec(sortie->ouvre(this->contexte(0.5))), ErreurAirPlay::annulee());
    // The session made for the opening is dropped unopened.
    EXPECT_EQ(this->sessionsFaites, 1);
    EXPECT_TRUE(this->session->appels.empty());
    auto etats = sortie->etats();
    EXPECT_EQ(this->lis(etats, 5), std::vector{GroupeEtatSortie::fermee()});
}

TYPED_TEST(GroupeSortieCommune, UneSessionQuiNePeutEtreFaiteLaisseLaSortieNeuve) {
    auto sortie = this->sortie();
    this->echecConstruction = ErreurAirPlay::reseau("socket");
    EXPECT_EQ(this->echec(sortie->ouvre(this->contexte())), ErreurAirPlay::reseau("socket"));
    this->echecConstruction.reset();
    // Succeeds only because the failed construction left the output as new; had the step moved on,
    // this would be refused as already open.
    EXPECT_EQ(this->echec(sortie->ouvre(this->contexte())), std::nullopt);
    EXPECT_EQ(this->session->appels, std::vector<std::string>{"ouvre sans volume"});
}

TYPED_TEST(GroupeSortieCommune, LeVolumeDOuvertureSuitLeRoleEtLeContexte) {
    struct Cas {
        GroupeRole role;
        std::optional<double> volume;
        std::string appel;
    };
    // On a scale going down to -30 dB, 0.5 gives -15, while 0 is sent as -144, the mute value, and
    // not as -30. A pair member opens without a volume even when the context carries one.
    const Cas cas[] = {
        {GroupeRole::seule, 0.5, "ouvre -15.00"},
        {GroupeRole::chefDePaire, 0.0, "ouvre -144.00"},
        {GroupeRole::seule, std::nullopt, "ouvre sans volume"},
        {GroupeRole::membreDePaire, 0.5, "ouvre sans volume"},
    };
    for (const auto& c : cas) {
        // Drops the previous case's session, so the calls compared below belong to this case
        // alone.
        this->session.reset();
        auto sortie = this->sortie(c.role);
        EXPECT_EQ(this->echec(sortie->ouvre(this->contexte(c.volume))), std::nullopt);
        EXPECT_EQ(this->session->appels, std::vector{c.appel}) << c.appel;
        EXPECT_EQ(sortie->piloteVolume(), c.role != GroupeRole::membreDePaire);
    }
}

TYPED_TEST(GroupeSortieCommune, UnVolumeDOuvertureNonFiniEchoueMaisLaSessionResteAFermer) {
    auto sortie = this->sortie();
    // The level is refused after the output has taken the session but before the session is
    // opened. The session therefore records no call, yet a new opening is refused and closing
    // still has to reach it.
    EXPECT_EQ(this->echec(sortie->ouvre(this->contexte(volumeNaN))),
              ErreurAirPlay::etatInvalide("volume non fini : nan"));
    EXPECT_TRUE(this->session->appels.empty());
    EXPECT_EQ(this->echec(sortie->ouvre(this->contexte())), ErreurAirPlay::etatInvalide("sortie déjà ouverte"));
    this->temps.execute(sortie->ferme());
    EXPECT_EQ(this->session->appels, std::vector<std::string>{"ferme"});
}

TYPED_TEST(GroupeSortieCommune, OuverteElleConfieChaqueOperationASaSession) {
    auto sortie = this->sortie();
    EXPECT_EQ(this->echec(sortie->ouvre(this->contexte())), std::nullopt);
    EXPECT_EQ(this->echec(sortie->ouvre(this->contexte())), ErreurAirPlay::etatInvalide("sortie déjà ouverte"));
    EXPECT_EQ(this->sessionsFaites, 2); // the second one dropped unopened
    EXPECT_EQ(this->echec(sortie->vide()), std::nullopt);
    EXPECT_EQ(this->echec(sortie->reprend()), std::nullopt);
    EXPECT_EQ(this->echec(sortie->regleVolume(0.5)), std::nullopt);
    this->temps.execute(sortie->coupeConnexion());
    // Cutting the connection does not change the output's step, so this block is still handed to
    // the session and appears in blocs.
    sortie->recois(bloc(7));
    this->temps.execute(sortie->ferme());
    // Closing leaves the step: the closed session still answers, and a second close reaches it again.
    EXPECT_EQ(this->echec(sortie->vide()), std::nullopt);
    this->temps.execute(sortie->ferme());
    EXPECT_EQ(this->session->appels, (std::vector<std::string>{"ouvre sans volume", "pause", "reprend",
                                                               "volume -15.00", "coupe", "ferme", "pause", "ferme"}));
    EXPECT_EQ(this->session->blocs, std::vector<std::uint32_t>{7});
}

TYPED_TEST(GroupeSortieCommune, LesErreursDeLaSessionPassentEtLaSessionEchoueeResteLaSienne) {
    const auto refus = ErreurAirPlay::reponseInattendue(500, "SETUP");
    auto sortie = this->sortie();
    this->echecSession = refus;
    EXPECT_EQ(this->echec(sortie->ouvre(this->contexte())), refus);
    // The session's own error, not "sortie pas ouverte": the output keeps a session whose opening
    // failed and goes on asking it.
    EXPECT_EQ(this->echec(sortie->vide()), refus);
    EXPECT_EQ(this->echec(sortie->reprend()), refus);
    EXPECT_EQ(this->echec(sortie->regleVolume(1)), refus);
    auto etats = sortie->etats();
    EXPECT_EQ(this->lis(etats, 1), std::vector{GroupeEtatSortie::erreur(refus)});
    this->temps.execute(sortie->ferme());
    // A failed opening does not exempt the session from being closed.
    EXPECT_EQ(this->session->appels.back(), "ferme");
}

TYPED_TEST(GroupeSortieCommune, UnMembreDePaireIgnoreToutOrdreDeVolume) {
    auto membre = this->sortie(GroupeRole::membreDePaire);
    // The role is looked at before the level and before the session: a NaN raises no error, nor
    // does an order given before opening.
    EXPECT_EQ(this->echec(membre->regleVolume(volumeNaN)), std::nullopt);
    EXPECT_EQ(this->echec(membre->regleVolume(0.5)), std::nullopt);
    EXPECT_EQ(this->echec(membre->ouvre(this->contexte())), std::nullopt);
    EXPECT_EQ(this->echec(membre->regleVolume(0.5)), std::nullopt);
    EXPECT_EQ(this->session->appels, std::vector<std::string>{"ouvre sans volume"});
    // Any other output checks the level first, session or not.
    auto seule = this->sortie();
    EXPECT_EQ(this->echec(seule->regleVolume(volumeNaN)), ErreurAirPlay::etatInvalide("volume non fini : nan"));
}

TYPED_TEST(GroupeSortieCommune, LesEtatsDeLaSessionArriventTousDansLOrdrePuisLaFin) {
    using Etat = decltype(this->session->rapport.etat);
    auto sortie = this->sortie();
    EXPECT_EQ(this->echec(sortie->ouvre(this->contexte())), std::nullopt);
    // Subscribed before the states are published and read only after the close, so the states have
    // to be queued in between.
    auto etats = sortie->etats();
    this->session->publie(Etat::pause());
    // The session's opening state carries a step name, which the group's state leaves out.
    this->session->publie(Etat::ouverture("FLUSH"));
    // An error does not end the stream: the closing and closed states still follow it.
    this->session->publie(Etat::erreur(ErreurAirPlay::connexionPerdue()));
    this->temps.execute(sortie->ferme());
    // The session's current state first (playing), each later one once, none dropped.
    EXPECT_EQ(this->lis(etats, 10),
              (std::vector{GroupeEtatSortie::lecture(), GroupeEtatSortie::pause(), GroupeEtatSortie::ouverture(),
                           GroupeEtatSortie::erreur(ErreurAirPlay::connexionPerdue()), GroupeEtatSortie::fermeture(),
                           GroupeEtatSortie::fermee()}));
}

TYPED_TEST(GroupeSortieCommune, UnLecteurQuiPartMetFinASonAbonnementALaSession) {
    auto sortie = this->sortie();
    EXPECT_EQ(this->echec(sortie->ouvre(this->contexte())), std::nullopt);
    {
        auto etats = sortie->etats();
        EXPECT_EQ(this->lis(etats, 1), std::vector{GroupeEtatSortie::lecture()});
        this->temps.avance(1ms);
        // Checked while the reader is alive; without it, a subscription that ended too early would
        // also satisfy the final count of 1.
        EXPECT_EQ(this->session->abonnementsFinis, 0);
    }
    // The reader was destroyed at the end of the block above. The test clock moves before the
    // count is read, so the end need not be immediate.
    this->temps.avance(1ms);
    EXPECT_EQ(this->session->abonnementsFinis, 1);
}

// A template because the step type is taken from each session's own report; fields are set by
// name, so their order in that type does not matter.
template <typename Etape>
Etape etape(std::string nom, std::optional<int> statut = std::nullopt, std::optional<ErreurAirPlay> erreur = std::nullopt) {
    Etape e;
    e.nom = std::move(nom);
    e.statut = statut;
    e.erreur = std::move(erreur);
    return e;
}

// Fields both sessions' reports carry under the same names.
template <typename Bilan> Bilan rapportDeTest(Auralin::Instant maintenant) {
    Bilan b;
    using Etape = typename decltype(b.etapes)::value_type;
    // decltype names the state type of whichever report this is, as the two sessions need not
    // share one.
    b.etat = decltype(b.etat)::erreur(ErreurAirPlay::delaiDepasse());
    // The four combinations of status and error: status alone, neither, error alone, and both.
    // They read as "OPTIONS 200", "SETUP fait", "RECORD échec (...)" and "FLUSH 200": the status
    // wins over the error in the text.
    b.etapes = {etape<Etape>("OPTIONS", 200), etape<Etape>("SETUP"),
                etape<Etape>("RECORD", std::nullopt, ErreurAirPlay::delaiDepasse()),
                etape<Etape>("FLUSH", 200, ErreurAirPlay::connexionPerdue())};
    // The counters from here on all have different values, so two fields swapped in the
    // translation cannot pass unnoticed.
    b.audio.envoyes = 10;
    b.audio.silences = 3;
    b.audio.nonPartis = 2;
    b.audio.erreursEnvoi = 1;
    b.audio.ignores = 4;
    b.audio.ecartMax = 12'500'000ns;
    b.audio.premierEnvoi = maintenant - 2s;
    b.audio.dernierEnvoi = maintenant - 500ms;
    b.controle.demandes = 5;
    b.controle.paquetsRenvoyes = 6;
    b.controle.paquetsAbsents = 7;
    b.maintiensEnEchec = 8;
    b.demandesDeTemps = 9;
    b.derniereDemandeDeTemps = maintenant - 1s;
    b.volumeOrigineDecibels = -30;
    b.teardownAcquitte = true;
    return b;
}

TYPED_TEST(GroupeSortieCommune, LeBilanTraduitCeluiDeLaSession) {
    auto sortie = this->sortie(GroupeRole::chefDePaire);
    EXPECT_EQ(this->echec(sortie->ouvre(this->contexte())), std::nullopt);
    using Bilan = decltype(this->session->rapport);
    const auto maintenant = this->temps.maintenant();
    this->session->rapport = rapportDeTest<Bilan>(maintenant);

    // The report turns instants of the test clock into wall-clock times. Reading the system clock
    // on both sides of the call brackets the result: the first send, 2 s ago, must fall between
    // avant - 2 and apres - 2, give or take 1 ms.
    const auto avant = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto b = this->resultat(sortie->bilan());
    const auto apres = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_EQ(b.role, GroupeRole::chefDePaire);
    EXPECT_EQ(b.protocole, TypeParam::protocole);
    EXPECT_EQ(b.etat, GroupeEtatSortie::erreur(ErreurAirPlay::delaiDepasse()));
    EXPECT_EQ(b.erreur, ErreurAirPlay::delaiDepasse());
    EXPECT_EQ(b.etapes, (std::vector<std::string>{"OPTIONS 200", "SETUP fait",
                                                  "RECORD échec (" + ErreurAirPlay::delaiDepasse().description() + ")",
                                                  "FLUSH 200"}));
    // RECORD has an error and no status, which is enough to make the whole run of steps a failure.
    EXPECT_FALSE(b.etapesReussies);
    EXPECT_EQ(b.paquets, 10);
    EXPECT_EQ(b.paquetsSilence, 3);
    EXPECT_EQ(b.paquetsNonPartis, 2);
    EXPECT_EQ(b.erreursEnvoi, 1);
    EXPECT_EQ(b.blocsIgnores, 4);
    EXPECT_EQ(b.demandesRetransmission, 5);
    EXPECT_EQ(b.paquetsRenvoyes, 6);
    EXPECT_EQ(b.paquetsAbsents, 7);
    EXPECT_EQ(b.maintiensEnEchec, 8);
    EXPECT_EQ(b.demandesDeTemps, 9);
    EXPECT_EQ(b.derniereDemandeDeTemps, maintenant - 1s);
    EXPECT_EQ(b.ecartMaxMs, 13); // 12.5 ms, half away from zero
    ASSERT_TRUE(b.premierEnvoiEpoch && b.dernierEnvoiEpoch);
    EXPECT_GE(*b.premierEnvoiEpoch, avant - 2 - 1e-3);
    EXPECT_LE(*b.premierEnvoiEpoch, apres - 2 + 1e-3);
    // Sends 2 s and 0.5 s ago stay 1.5 s apart once converted.
    EXPECT_NEAR(*b.dernierEnvoiEpoch - *b.premierEnvoiEpoch, 1.5, 1e-3);
    // The lowest audible volume never reads as mute.
    EXPECT_EQ(b.volume, GroupeVolume::plancher);
    EXPECT_EQ(b.volumeOrigineDecibels, -30);
    EXPECT_EQ(b.volumeRegleDecibels, std::nullopt);
    EXPECT_EQ(b.volumeFinal, std::nullopt);
    // No final volume is known, so whether it was given back stays undecided: neither true nor
    // false.
    EXPECT_EQ(b.volumeRendu, std::nullopt);
    EXPECT_TRUE(b.libere);

    // A reference to the report the session answers with: the changes below show in the next call
    // to bilan().
    auto& r = this->session->rapport;
    r.etat = decltype(r.etat)::lecture();
    // No error object this time: a refusal status such as 403 counts as a failure by itself.
    r.etapes = {etape<typename decltype(r.etapes)::value_type>("OPTIONS", 403)};
    // One nanosecond short of 12.5 ms, so it rounds down to 12 where the earlier value gave 13.
    r.audio.ecartMax = 12'499'999ns;
    r.audio.premierEnvoi.reset();
    r.volumeRegleDecibels = -15;
    r.volumeFinal = decltype(r.volumeFinal)::value_type::nonTouche();
    b = this->resultat(sortie->bilan());
    EXPECT_EQ(b.erreur, std::nullopt);
    EXPECT_EQ(b.etapes, std::vector<std::string>{"OPTIONS 403"});
    EXPECT_FALSE(b.etapesReussies);
    EXPECT_EQ(b.ecartMaxMs, 12);
    EXPECT_EQ(b.premierEnvoiEpoch, std::nullopt);
    // The volume that was set, -15 dB, takes precedence over the original one, still at -30.
    EXPECT_EQ(b.volume, 0.5);
    EXPECT_EQ(b.volumeFinal, r.volumeFinal->description());
    // A volume left untouched counts as given back, unlike nonRemis below.
    EXPECT_EQ(b.volumeRendu, true);

    // Infinity has no level to convert to; the report must still be delivered, with that one field
    // empty.
    r.volumeRegleDecibels = std::numeric_limits<double>::infinity();
    r.volumeFinal = decltype(r.volumeFinal)::value_type::nonRemis(-20);
    b = this->resultat(sortie->bilan());
    EXPECT_EQ(b.volume, std::nullopt); // a volume that does not convert is left out
    EXPECT_EQ(b.volumeRendu, false);
}

} // namespace
