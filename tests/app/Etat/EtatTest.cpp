// The central state's construction, launch, broadcast need and what it learns from the sender's streams and
// the sound server.

#include "tests/app/Etat/BancEtat.hpp"

#include "app/Etat/DateCalendrier.hpp"
#include "app/Etat/LibellesJournal.hpp"

using namespace std::chrono_literals;
using Auralin::AppSuivie;
using Auralin::ModeSource;
using Auralin::SourceCapture;
using AuralinAirPlay::ErreurAirPlay;
using AuralinAirPlay::EtatEnceinte;

namespace AuralinTests {
namespace {

// Adds nothing to the bench but a suite name. In this namespace, Etat therefore means the fixture;
// the tests reach the state itself through `etat` or through the reference that lance() and cree()
// return.
class Etat : public BancEtat {};

// Launches one state per stored value and compares both the resulting mode and the exact log. The
// match is on the whole identifier, case included: "com.apple.Music" is forced, while
// "com.apple.music" falls back to automatic with a line saying so.
TEST_F(Etat, LaSourceDesReglagesEstForceeOuIgnoreeAvecSaLigne) {
    // Longer than the 80 characters the log keeps of an unknown source, so the third case shows
    // the cut: 100 go in, 80 come out.
    const std::string longue(100, 'x');
    struct Cas {
        std::optional<std::string> stockee;
        std::optional<AppSuivie> forcee;
        std::vector<std::string> lignes;
    };
    // Starts with the closing quote because each case puts its own identifier in front of it.
    const std::string ignoree = " » n'est pas une app suivie (com.spotify.client, com.apple.Music, "
                                "com.apple.podcasts) ; mode automatique";
    const std::vector<Cas> cas{
        {"com.apple.Music",
         AppSuivie::musique,
         {"état : source forcée « com.apple.Music », 0 pièce(s) allumée(s) en dernier",
          "en écoute : rien ne joue"}},
        {"com.apple.music",
         std::nullopt,
         {"source des préférences ignorée : « com.apple.music" + ignoree,
          "état : source automatique, 0 pièce(s) allumée(s) en dernier", "en écoute : rien ne joue"}},
        {longue,
         std::nullopt,
         {"source des préférences ignorée : « " + longue.substr(0, 80) + ignoree,
          "état : source automatique, 0 pièce(s) allumée(s) en dernier", "en écoute : rien ne joue"}},
        {std::nullopt,
         std::nullopt,
         {"état : source automatique, 0 pièce(s) allumée(s) en dernier", "en écoute : rien ne joue"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.stockee.value_or("aucune"));
        // Discards what the bench and the previous case logged, so that the comparison below sees
        // this launch alone.
        lignes.clear();
        nouvellesLignes();
        auto reglages = nlohmann::json::object();
        // Without a stored value the key is left out altogether, which is the last case: automatic
        // mode and no line about an ignored source.
        if (c.stockee) reglages["source"] = *c.stockee;
        auto& e = lance(reglages);
        if (c.forcee) {
            EXPECT_EQ(e.modeSource(), ModeSource::forcee(SourceCapture::app(*c.forcee)));
            EXPECT_EQ(e.source(), SourceCapture::app(*c.forcee));
        } else {
            EXPECT_TRUE(e.modeSource().estAutomatique());
            EXPECT_EQ(e.source(), std::nullopt);
        }
        // The launch's line on the volume keys comes from their own concern.
        auto vues = nouvellesLignes();
        std::erase_if(vues, [](const std::string& ligne) { return ligne.starts_with("touches de volume : "); });
        EXPECT_EQ(vues, c.lignes);
        // The state goes before the next launch, and the work it left ready runs now rather than
        // in the middle of the next case's lines. `e` dangles from here on.
        etat.reset();
        temps.executePrets();
    }
}

// The need is a callback computed afresh at each call: the same copy, taken before any room is
// published, answers differently as the states change, and still has to be callable after the
// state is destroyed.
TEST_F(Etat, LeBesoinDeDiffusionSuitLesEtatsPuisNeDemandeRienUneFoisLEtatParti) {
    auto& e = lance({{"source", "com.spotify.client"}});
    const auto besoin = etat->diffusion().besoin;
    EXPECT_FALSE(besoin().allumees);
    EXPECT_FALSE(besoin().connexion);

    // One room connecting and one in error: the error counts neither as on nor as connecting, so
    // the need reports a connection and no room on.
    publieEtats(
        {{Id("a"), EtatEnceinte::connexion()}, {Id("b"), EtatEnceinte::erreur(ErreurAirPlay::occupee())}});
    EXPECT_FALSE(besoin().allumees);
    EXPECT_TRUE(besoin().connexion);
    EXPECT_EQ(besoin().source, SourceCapture::app(AppSuivie::spotify));

    e.captureForcee.regle(true);
    // A snapshot replaces the previous one whole: "a" passes from connecting to on, and "b",
    // absent here, is gone.
    publieEtats({{Id("a"), EtatEnceinte::allumee(0.5)}});
    EXPECT_TRUE(besoin().allumees);
    EXPECT_TRUE(besoin().forcee);

    // The coordinator's callback holds the state weakly: once the state is gone it asks for nothing.
    const auto rappel = besoin;
    // Destroys the state that `e` refers to; from here only the copied callback may be used.
    etat.reset();
    temps.executePrets();
    EXPECT_EQ(rappel().source, std::nullopt);
    EXPECT_FALSE(rappel().allumees);
}

// The preview's capture, when set, hides the real one. Clearing it brings back the real value,
// here still none since nothing was captured, rather than leaving the last preview shown.
TEST_F(Etat, LaCaptureMontreeEstCelleDeLApercuTantQuIlEnAUne) {
    auto& e = cree();
    EXPECT_EQ(e.capture(), Auralin::EtatCapture::aucune());
    e.captureFactice.regle(Auralin::EtatCapture::preparation());
    EXPECT_EQ(e.capture(), Auralin::EtatCapture::preparation());
    e.captureFactice.regle(std::nullopt);
    EXPECT_EQ(e.capture(), Auralin::EtatCapture::aucune());
}

TEST_F(Etat, LaPremierePieceVueEtLesNomsVus) {
    auto& e = lance();
    nouvellesLignes();
    // Time passes before the first list arrives, so the delay since launch is a known 1.5 s,
    // logged as 1.50.
    temps.avance(1500ms);
    envoi->publieEnceintes({enceinte("s", "Salon"), enceinte("c", "Cuisine"), enceinte("b", "bureau")});
    temps.executePrets();
    EXPECT_EQ(e.premierePieceVue(), std::optional<Auralin::Duree>(1500ms));
    // Plain byte order: capitals first.
    EXPECT_EQ(nouvellesLignes(), (std::vector<std::string>{
                                     "réseau local : première pièce vue 1.50 s après le lancement",
                                     "pièces vues (3) : Cuisine, Salon, bureau",
                                 }));

    // The same names in another order or under other identifiers: no line.
    envoi->publieEnceintes({enceinte("b2", "bureau"), enceinte("s", "Salon"), enceinte("c", "Cuisine")});
    temps.executePrets();
    EXPECT_EQ(nouvellesLignes(), std::vector<std::string>{});

    // Emptying the list and filling it again are two changes, each delivered before the next is
    // published, hence two lines.
    envoi->publieEnceintes({});
    temps.executePrets();
    envoi->publieEnceintes({enceinte("s", "Salon")});
    temps.executePrets();
    EXPECT_EQ(nouvellesLignes(),
              (std::vector<std::string>{"pièces vues (0) : aucune", "pièces vues (1) : Salon"}));
    // The instant of the first room is set once: losing every room and seeing one again does not
    // move it.
    EXPECT_EQ(e.premierePieceVue(), std::optional<Auralin::Duree>(1500ms));
}

// A speaker's name is whatever its /info says: each line that names it holds its first 64 characters and its
// length, however often the list changes.
TEST_F(Etat, UnNomSansFinNeRemplitPasLeJournal) {
    lance();
    nouvellesLignes();
    const std::string geant(65'536, 'X');
    // The expected cut: 64 characters, an ellipsis, then the full length in bytes, 65536.
    const auto coupe = std::string(64, 'X') + "… (65536 octets)";
    envoi->publieEnceintes({enceinte("g", geant), enceinte("s", "Salon")});
    temps.executePrets();
    publieEtats({{Id("g"), EtatEnceinte::connexion()}});
    // An empty snapshot turns the connecting room off, which logs its name once more.
    publieEtats({});
    // Salon leaves, so the set of names changes and the giant name is logged a fourth time, still
    // cut.
    envoi->publieEnceintes({enceinte("g", geant)});
    temps.executePrets();
    auto vues = nouvellesLignes();
    // The first-room line carries a delay and no name, so it is left out of the comparison.
    std::erase_if(vues, [](const std::string& ligne) { return ligne.starts_with("réseau local : "); });
    EXPECT_EQ(vues, (std::vector<std::string>{
                        "pièces vues (2) : Salon, " + coupe,
                        "pièce « " + coupe + " » : connexion",
                        "pièce « " + coupe + " » : éteinte",
                        "pièces vues (1) : " + coupe,
                    }));
}

// A retained room that is seen again gets a new date if the old one is at least 24 h old or
// missing; a younger one is left as it is.
TEST_F(Etat, LaDateDeVueDUnePieceRetenueEstRafraichieUneFoisParJour) {
    // Read before anything is refreshed, so a date written during the test cannot be earlier than
    // this.
    const auto maintenant = Auralin::DateCalendrier::maintenant().secondesDepuisReference;
    struct Cas {
        const char* id;
        std::optional<double> ageHeures;
        bool rafraichie;
    };
    // Both sides of the limit: 23 h is kept, 24 h exactly is already refreshed. No date at all
    // counts as out of date.
    const std::vector<Cas> cas{
        {"recente", 23, false}, {"ancienne", 24, true}, {"jamais", std::nullopt, true}};
    lance();
    for (const auto& c : cas) {
        Auralin::PieceRetenue piece{c.id};
        if (c.ageHeures) piece.vueLe = Auralin::DateCalendrier{maintenant - *c.ageHeures * 3600};
        preferences->enregistre(piece, Id(c.id), false);
    }
    envoi->publieEnceintes({enceinte("recente", "R"), enceinte("ancienne", "A"), enceinte("jamais", "J")});
    temps.executePrets();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.id);
        const auto vueLe = retenue(c.id)->vueLe;
        ASSERT_TRUE(vueLe);
        // The one-hour margin separates the two outcomes clearly: the date left alone is 23 h
        // back, 82,800 s, well below the 3,600 s limit, while a refreshed one would be at or above
        // `maintenant`.
        if (c.rafraichie)
            EXPECT_GE(vueLe->secondesDepuisReference, maintenant);
        else
            EXPECT_LT(vueLe->secondesDepuisReference, maintenant - 3600);
    }
}

// The steps form one sequence on the same room, so their order matters: each expected line depends
// on the state published just before, and each kept error on all the steps so far.
TEST_F(Etat, LesEtatsPubliesSontJournalisesEtLeursEchecsGardes) {
    auto& e = lance();
    envoi->publieEnceintes({enceinte("s", "Salon")});
    temps.executePrets();
    nouvellesLignes();
    const Id salon("s");
    const auto ferme = ErreurAirPlay::sessionPerdue(ErreurAirPlay::CausePerte::fermeeParEnceinte);
    // An empty `etat` means the room is absent from the snapshot, which reads as off; `gardee` is
    // the error expected to be retained after the step.
    struct Pas {
        std::optional<EtatEnceinte> etat;
        std::vector<std::string> lignes;
        std::optional<ErreurAirPlay> gardee;
    };
    // A repeated state logs nothing, but a change of volume alone does. A cancellation is logged
    // without being kept; a busy speaker's error is kept and outlives the room going off, until
    // the lost session replaces it.
    const std::vector<Pas> pas{
        {EtatEnceinte::connexion(), {"pièce « Salon » : connexion"}, std::nullopt},
        {EtatEnceinte::connexion(), {}, std::nullopt},
        {EtatEnceinte::allumee(0.5), {"pièce « Salon » : allumée, volume 0.50"}, std::nullopt},
        {EtatEnceinte::allumee(0.6), {"pièce « Salon » : allumée, volume 0.60"}, std::nullopt},
        {EtatEnceinte::erreur(ErreurAirPlay::annulee()),
         {"pièce « Salon » : " + Auralin::libelleJournal(EtatEnceinte::erreur(ErreurAirPlay::annulee()))},
         std::nullopt},
        {EtatEnceinte::erreur(ErreurAirPlay::occupee()),
         {"pièce « Salon » : " + Auralin::libelleJournal(EtatEnceinte::erreur(ErreurAirPlay::occupee()))},
         ErreurAirPlay::occupee()},
        {std::nullopt, {"pièce « Salon » : éteinte"}, ErreurAirPlay::occupee()},
        {EtatEnceinte::erreur(ferme),
         {"pièce « Salon » : " + Auralin::libelleJournal(EtatEnceinte::erreur(ferme)),
          "pièce « Salon » : reprise par un autre appareil ; jamais rallumée par Auralin d'elle-même, plus "
          "retenue allumée pour le prochain lancement"},
         ferme},
    };
    for (std::size_t i = 0; i < pas.size(); ++i) {
        SCOPED_TRACE(i);
        AuralinAirPlay::EtatsEnceintes etats;
        if (pas[i].etat) etats.emplace(salon, *pas[i].etat);
        publieEtats(etats);
        EXPECT_EQ(nouvellesLignes(), pas[i].lignes);
        const auto& gardees = e.erreursRetenues();
        EXPECT_EQ(gardees.contains(salon) ? std::optional(gardees.at(salon)) : std::nullopt, pas[i].gardee);
    }
    // Taken over by another device: retained off, for the next launch too.
    ASSERT_TRUE(retenue("s"));
    EXPECT_FALSE(retenue("s")->allumee);
}

// Observers are told when the snapshot's value changes, not each time one is published: 0.5 twice
// is silent, 0.7 notifies.
TEST_F(Etat, UnInstantaneEgalNeNotifiePersonne) {
    auto& e = lance();
    publieEtats({{Id("s"), EtatEnceinte::allumee(0.5)}});
    bool notifie = false;
    const auto suivi = Auralin::suivre([&] { return e.etats(); }, [&] { notifie = true; });
    publieEtats({{Id("s"), EtatEnceinte::allumee(0.5)}});
    EXPECT_FALSE(notifie);
    publieEtats({{Id("s"), EtatEnceinte::allumee(0.7)}});
    EXPECT_TRUE(notifie);
}

// This process is taken out of the list handed to the broadcast: two are published, the one with
// our own pid is dropped, and 4242 remains.
TEST_F(Etat, LesProcessusAudioSansLeNotreEtLaLectureQuiSArrete) {
    auto& e = lance();
    // Stops here if the launch did not start the sound server's double, since the lists published
    // below would prove nothing.
    ASSERT_TRUE(son->demarree());
    // Set by hand so that there is a playing state to lose when the list arrives.
    e.lectureEnCours.regle(true);
    nouvellesLignes();
    son->publie({{4242, "mpv"}, {static_cast<std::int32_t>(::getpid()), "auralin"}});
    temps.executePrets();
    const auto processus = e.diffusion().besoin().processus;
    ASSERT_EQ(processus.size(), 1u);
    EXPECT_EQ(processus[0].pid, 4242);
    // No source: nothing plays here any more.
    EXPECT_FALSE(e.lectureEnCours());
    EXPECT_EQ(nouvellesLignes("lecture"),
              (std::vector<std::string>{"lecture : « aucune source » ne sort plus de son"}));
    // Playback is already marked as stopped, so another list without a source has no change to
    // log.
    son->publie({{4243, "mpv"}});
    temps.executePrets();
    EXPECT_EQ(nouvellesLignes("lecture"), std::vector<std::string>{});
}

TEST_F(Etat, SansPieceVueEnDixSecondesUnAvertissementDitPourquoi) {
    struct Cas {
        bool vue;
        std::size_t avertissements;
        std::vector<std::string> airPlay1Seul;
    };
    // No room at all, a listed room, then receivers seen that are not listed: the last still
    // warns, but names them instead of blaming the network.
    for (const auto& c : {Cas{false, 1, {}}, Cas{true, 0, {}}, Cas{false, 1, {"Cuisine", "Salon"}}}) {
        SCOPED_TRACE(c.vue);
        lignes.clear();
        nouvellesLignes();
        auto& e = lance(nlohmann::json::object());
        if (c.vue) {
            envoi->publieEnceintes({enceinte("s", "Salon")});
            temps.executePrets();
        }
        envoi->publieAirPlay1Seul(c.airPlay1Seul);
        temps.executePrets();
        EXPECT_EQ(e.recepteursAirPlay1Seul(), c.airPlay1Seul);
        // One nanosecond short of the limit, then exactly on it: the wait ends at 10 s, whether or
        // not a room was seen.
        temps.avance(10s - 1ns);
        EXPECT_FALSE(e.attenteReseauFinie());
        temps.avance(1ns);
        EXPECT_TRUE(e.attenteReseauFinie());
        // Another minute goes by before the log is read, so a warning that repeated itself would
        // make the count exceed one.
        temps.avance(60s);
        const auto avertissements = nouvellesLignes("ATTENTION réseau local");
        // Also guards the indexing below, which needs a first warning to exist.
        ASSERT_EQ(avertissements.size(), c.avertissements);
        if (!c.airPlay1Seul.empty()) {
            // The network works: the receivers seen are named, not avahi-daemon or the firewall.
            EXPECT_EQ(avertissements.at(0),
                      "ATTENTION réseau local : aucune pièce listée après 10 s ; « Cuisine », « Salon » annoncent "
                      "seulement AirPlay 1 (_raop._tcp sans _airplay._tcp), pas listés. docs/linux.md donne le "
                      "fichier de service avahi qui les annonce aussi en AirPlay.");
        } else if (!avertissements.empty()) {
            EXPECT_EQ(
                avertissements[0],
                "ATTENTION réseau local : aucune pièce vue après 10 s. avahi-daemon ne tourne sans doute "
                "pas, "
                "ou le pare-feu de cet ordinateur bloque le mDNS (UDP 5353) : vérifiez « systemctl status "
                "avahi-daemon » et le pare-feu. Détail de l'envoi : sdk.log, à côté du journal de l'app.");
        }
        etat.reset();
        temps.executePrets();
        // The next case starts from a fresh sender double, put in place once the state that used
        // the old one is gone, so no list published here carries over.
        envoi = std::make_shared<EnvoiAudioDoublure>();
    }
}

} // namespace
} // namespace AuralinTests
