// The discovery actor against a scripted Bonjour layer, on virtual time: every wait (resolution, /info,
// retries) is asserted at its exact instant.

#include "airplay/Commun/Journal.hpp"
#include "airplay/Decouverte/Decouverte.hpp"
#include "tests/airplay/Decouverte/FauxBonjour.hpp"
#include "tests/commun/CaptureJournal.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using AuralinPlateforme::EvenementBonjour;
using AuralinPlateforme::ServiceBonjour;
using AuralinTests::CaptureJournal;
using AuralinTests::FauxBonjour;
using AuralinTests::featuresAirPlay2;
using AuralinTests::service;

namespace {

// Fixture giving each test its own virtual clock, scripted Bonjour layer and discovery object. Its
// destructor adds a check to every test that uses it: once the test body's locals are gone, no
// browse receiver may remain registered.
class DecouverteActeur : public ::testing::Test {
protected:
    // The log level is set through a static call and so outlives the fixture. The tests that
    // capture the log need the detailed level, and the destructor puts the normal one back.
    DecouverteActeur() { Journal::regleNiveau(NiveauJournal::detaille); }
    // The test's subscriptions and searches are gone by now: once their ends are handled, nothing browses.
    ~DecouverteActeur() override {
        // Advancing by zero runs the work already due without moving the clock. Without it, the
        // ends of the test's subscriptions would still be queued and the check below would see
        // their receivers.
        temps.avance(0s);
        EXPECT_TRUE(faux.recepteurs.empty());
        Journal::regleNiveau(NiveauJournal::normal);
    }

    // The next list the subscription gives, time jumping meanwhile from timer to timer.
    std::vector<DecouverteEnceinte> suivante(Decouverte::Abonnement& abonnement) {
        // Stays empty if the stream ends instead of giving a list. That is reported as a failure,
        // and the caller then gets an empty list rather than a read of an empty optional.
        std::optional<std::vector<DecouverteEnceinte>> liste;
        // The lambda captures by reference and is a temporary. That works because it lives until
        // the end of this full expression, and the coroutine has to finish within it.
        temps.execute([&]() -> asio::awaitable<void> { liste = co_await abonnement.prochain(); }());
        EXPECT_TRUE(liste.has_value());
        return liste.value_or(std::vector<DecouverteEnceinte>{});
    }

    AuralinTests::TempsVirtuel temps;
    FauxBonjour faux;
    // Declared last because its initialiser uses the two members above. Members are destroyed in
    // reverse order, so this reference is also dropped before the clock and the fake go away.
    std::shared_ptr<Decouverte> decouverte = Decouverte::cree(temps.executeur(), faux.services());
};

// A search or a snapshot run as a task of its own, so that the test can announce, cancel and watch time
// meanwhile.
template <typename T> struct OperationLancee {
    // After the end, a value means success and an error in the next field means failure; while
    // both are empty, the operation is still running.
    std::optional<T> valeur;
    std::optional<ErreurAirPlay> echec;
    // Set on success and on failure alike, so a test can assert the exact virtual instant at which
    // an operation ended.
    std::optional<Auralin::Instant> fin;
    // Kept so that a test can cancel the operation midway; the cancellation then shows up as an
    // error in the field above.
    Auralin::Tache<> tache;
};

// Takes a function that makes the awaitable, not the awaitable itself, so the operation is created
// inside the launched task. The result record is shared between the task and the caller, which can
// look at it at any moment while it advances the clock.
template <typename T>
std::shared_ptr<OperationLancee<T>> lanceOperation(AuralinTests::TempsVirtuel& temps,
                                                   std::function<asio::awaitable<T>()> operation) {
    auto lancee = std::make_shared<OperationLancee<T>>();
    // The record and the operation are captured by value, because this function returns before the
    // task has finished.
    lancee->tache = Auralin::lance(temps.executeur(), [lancee, operation]() -> asio::awaitable<void> {
        try {
            auto attente = operation();
            // An asio awaitable can be moved but not copied, so it has to be handed over with a
            // move to be awaited.
            lancee->valeur = co_await std::move(attente);
        } catch (const ErreurAirPlay& erreur) {
            // Cancellation comes through here too, as the annulee error. An exception of another
            // type is not caught, and it would leave the end instant unset.
            lancee->echec = erreur;
        }
        lancee->fin = Auralin::HorlogeContinue::now();
    });
    return lancee;
}

// The lambda copies the shared pointer, the criterion and both options, so the search does not
// depend on the caller's variables. With relire set, the search asks for a fresh read of the
// device instead of accepting its last good outcome.
std::shared_ptr<OperationLancee<DecouverteEnceinte>>
lanceRecherche(AuralinTests::TempsVirtuel& temps, std::shared_ptr<Decouverte> decouverte,
               DecouverteCritere critere, Auralin::Duree delai = Decouverte::delaiRechercheParDefaut,
               bool relire = false) {
    return lanceOperation<DecouverteEnceinte>(temps,
                                              [=] { return decouverte->cherche(critere, delai, relire); });
}

// Takes the snapshot with its default duration, which the tests then let pass on the virtual
// clock.
std::shared_ptr<OperationLancee<DecouverteReleve>> lanceReleve(AuralinTests::TempsVirtuel& temps,
                                                               std::shared_ptr<Decouverte> decouverte) {
    return lanceOperation<DecouverteReleve>(temps, [=] { return decouverte->releve(); });
}

// Counts overlapping matches as well, since each search resumes one character after the previous
// match: "aa" is found twice in "aaa".
std::size_t occurrences(const std::string& texte, const std::string& motif) {
    std::size_t nombre = 0;
    for (auto position = texte.find(motif); position != std::string::npos;
         position = texte.find(motif, position + 1))
        ++nombre;
    return nombre;
}

TEST_F(DecouverteActeur, UnAppareilAnnonceEstPrepareEtPublie) {
    faux.adresses.emplace("Salon", AdresseEnceinte{"192.168.1.20", 7000});
    EXPECT_TRUE(faux.recepteurs.empty()) << "no browsing before a consumer";
    // Asking for the stream is what makes browsing start. The first list comes at once and is
    // empty, and by then there is one receiver for each of the two service types.
    auto abonnement = decouverte->enceintes();
    EXPECT_TRUE(suivante(abonnement).empty());
    ASSERT_EQ(faux.recepteurs.size(), 2u);

    // The two announcements write the same hardware address differently, bare capitals before the
    // @ here and lower case with colons below. They must still end up as one device carrying both
    // TXT records.
    faux.annonce("_raop._tcp", {service("AABBCCDDEEFF@Salon", {{"CN", "0,1"}}, "_raop._tcp")});
    faux.annonce("_airplay._tcp",
                 {service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}, {"Model", "Enceinte1,1"}})});
    const auto liste = suivante(abonnement);
    ASSERT_EQ(liste.size(), 1u);
    const auto& appareil = liste[0].chef();
    // The identifier comes out in capitals with colons, whichever way it was announced. The TXT
    // keys go the other way: announced as Model and CN, they are read back below as model and cn.
    EXPECT_EQ(appareil.identifiant.valeurBrute(), "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(appareil.adresse, (AdresseEnceinte{"192.168.1.20", 7000}));
    EXPECT_EQ(appareil.txtAirPlay.at("model"), "Enceinte1,1");
    EXPECT_EQ(appareil.txtRaop.at("cn"), "0,1");
    EXPECT_EQ(appareil.portRaop, 7000);
    // A single resolution, at the starting instant: preparation begins with the announcement,
    // without a delay.
    EXPECT_EQ(faux.resolutions["Salon"], std::vector{temps.debut()});

    // A re-announcement refreshes the record: no second preparation.
    faux.annonce("_airplay._tcp",
                 {service("Salon", {{"deviceid", "AA:BB:CC:DD:EE:FF"}, {"model", "Enceinte1,1"}})});
    // A full minute, so that a second preparation would show even if it were delayed or left to a
    // retry.
    temps.avance(1min);
    EXPECT_EQ(faux.resolutions["Salon"].size(), 1u);

    // The last subscriber gone, browsing stops.
    abonnement = decouverte->enceintes();
    // Nothing has changed since the last list, yet a new subscriber gets the current one straight
    // away. The assignment above also ended the previous subscription.
    EXPECT_EQ(suivante(abonnement).size(), 1u);
    { auto fin = std::move(abonnement); }
    // The end of a subscription is handled on the executor, so the receivers go once this pending
    // work has run.
    temps.avance(0s);
    EXPECT_TRUE(faux.recepteurs.empty());
}

// A device that never resolves costs four preparations, the first one and three retries, of three
// resolutions each. Twelve resolutions are therefore expected, and not one /info read.
TEST_F(DecouverteActeur, IntrouvableTroisFoisPuisRelancesAuxDixSecondes) {
    CaptureJournal journal;
    auto abonnement = decouverte->enceintes();
    suivante(abonnement);
    // Cuisine has no scripted address, so each of its resolutions runs to its time limit.
    faux.annonce("_airplay._tcp", {service("Cuisine", {{"deviceid", "11:22:33:44:55:66"}})});
    temps.avance(5min);

    // Each preparation: three resolutions of 3 s in a row; each retry 10 s after a failed outcome; three
    // retries, then no more.
    std::vector<Auralin::Instant> attendues;
    // A preparation started at 0 s resolves at 0, 3 and 6 s and fails at 9 s; 10 s later, at 19 s,
    // the next one starts. The same 19 s step gives 38 s and 57 s. The last failure falls at 66 s,
    // well inside the five minutes above.
    for (const auto debut : {0s, 19s, 38s, 57s})
        for (const auto essai : {0s, 3s, 6s})
            attendues.push_back(temps.debut() + debut + essai);
    EXPECT_EQ(faux.resolutions["Cuisine"], attendues);
    // Without an address there is nothing to read from, so the failure is settled before the /info
    // step.
    EXPECT_TRUE(faux.lecturesDemandees.empty());

    const auto texte = journal.texte();
    EXPECT_NE(texte.find("« Cuisine » : adresse IPv4 non résolue (essai 3)"), std::string::npos);
    EXPECT_NE(texte.find("« Cuisine » injoignable (adresse IPv4 introuvable) : "), std::string::npos);
    for (const auto* ligne : {" ; nouvel essai 1/3 dans 10 s", " ; nouvel essai 3/3 dans 10 s",
                              " ; plus d'essai automatique, une recherche le retentera",
                              "« Cuisine » relu (nouvel essai automatique)"})
        EXPECT_NE(texte.find(ligne), std::string::npos) << ligne;
    EXPECT_EQ(texte.find("nouvel essai 4/3"), std::string::npos);
    EXPECT_EQ(texte.find("112233445566"), std::string::npos) << "no hardware address in the log";
}

// A device that answers but whose /info cannot be read is still published, without its
// information. It is read again on the same schedule as an unreachable one.
TEST_F(DecouverteActeur, MuetteResteJoignableEtEstRelue) {
    faux.adresses.emplace("Salon", AdresseEnceinte{"192.168.1.20", 5000});
    faux.lectures.emplace("Salon", DecouverteLecture::muette(ErreurAirPlay::reponseInattendue(400, "GET")));
    auto abonnement = decouverte->enceintes();
    suivante(abonnement);
    faux.annonce("_airplay._tcp", {service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}})});
    // This device does not announce AirPlay 2, so it is held back while its AirPlay 1 announcement
    // is awaited; the helper moves the clock forward to the end of that wait.
    const auto liste = suivante(abonnement);
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_FALSE(liste[0].chef().info.has_value());

    temps.avance(2min);
    // The first read and three retries, each 10 s after the previous outcome. The instants count
    // from the announcement, not from the moment the list was published.
    const std::vector<Auralin::Instant> attendues{temps.debut(), temps.debut() + 10s, temps.debut() + 20s,
                                                  temps.debut() + 30s};
    EXPECT_EQ(faux.lecturesDemandees["Salon"], attendues);
}

// The retry budget belongs to a run of failures, not to the device's whole life. Two retries are
// used up, a read succeeds, and a later failure must find all three available again.
TEST_F(DecouverteActeur, UneLectureReussieRendLesTroisRelances) {
    CaptureJournal journal;
    faux.adresses.emplace("Salon", AdresseEnceinte{"192.168.1.20", 5000});
    faux.lectures.emplace("Salon", DecouverteLecture::injoignable(ErreurAirPlay::connexionRefusee()));
    auto abonnement = decouverte->enceintes();
    suivante(abonnement);
    faux.annonce("_airplay._tcp", {service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}})});
    temps.avance(15s); // refused at 0 s and 10 s: two retries spent
    // With no scripted outcome left, the fake's read succeeds, so the retry due at 20 s is the one
    // that gets the device published.
    faux.lectures.clear();
    EXPECT_EQ(suivante(abonnement).size(), 1u) << "published after its read at 20 s";
    temps.avance(5min);
    EXPECT_EQ(faux.lecturesDemandees["Salon"].size(), 3u) << "no retry after a successful read";

    // Failing again after the success: three retries again, counted from 1, 10 s apart.
    faux.lectures.emplace("Salon", DecouverteLecture::injoignable(ErreurAirPlay::delaiDepasse()));
    // The clock stands at 5 min 20 s here, so the second series of reads has to be measured from
    // this instant.
    const auto debut = Auralin::HorlogeContinue::now();
    // The last read was good, so an ordinary search would return at once without probing. Asking
    // for a fresh read is what exposes the failure scripted just above.
    const auto relue = lanceRecherche(temps, decouverte, DecouverteCritere::nom("Salon"), 10s, true);
    temps.avance(5min);
    EXPECT_EQ(relue->echec, ErreurAirPlay::delaiDepasse());
    // Three reads from the first phase, then four from the second: the one the search forces and
    // its three retries.
    std::vector<Auralin::Instant> attendues{temps.debut(), temps.debut() + 10s, temps.debut() + 20s};
    for (const auto instant : {0s, 10s, 20s, 30s})
        attendues.push_back(debut + instant);
    EXPECT_EQ(faux.lecturesDemandees["Salon"], attendues);

    const auto texte = journal.texte();
    EXPECT_NE(texte.find("« Salon » injoignable (192.168.1.20:5000) : "), std::string::npos);
    EXPECT_NE(texte.find("« Salon » joignable : 192.168.1.20:5000, /info lu (42 octets)"), std::string::npos);
    // Retries 1 and 2 are announced in both phases. Retry 3 is announced in the second phase
    // alone, because the read at 20 s succeeded, and giving up is likewise logged once.
    EXPECT_EQ(occurrences(texte, "nouvel essai 1/3"), 2u);
    EXPECT_EQ(occurrences(texte, "nouvel essai 2/3"), 2u);
    EXPECT_EQ(occurrences(texte, "nouvel essai 3/3"), 1u);
    EXPECT_EQ(occurrences(texte, "plus d'essai automatique"), 1u);
}

// Covers the two ways a device stays off the list: its announcement goes away, or its model shows
// that it is a Mac.
TEST_F(DecouverteActeur, DisparitionEtMacEcarte) {
    CaptureJournal journal;
    faux.adresses.emplace("Salon", AdresseEnceinte{"192.168.1.20", 7000});
    // Bureau gets an address too, so that its absence from the list comes from being set aside and
    // not from a failed resolution.
    faux.adresses.emplace("Bureau", AdresseEnceinte{"192.168.1.21", 7000});
    auto abonnement = decouverte->enceintes();
    suivante(abonnement);
    const std::vector annonces{
        service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}}),
        service("Bureau", {{"deviceid", "11:22:33:44:55:66"}, {"model", "MacBookPro18,1"}})};
    faux.annonce("_airplay._tcp", annonces);
    EXPECT_EQ(suivante(abonnement).size(), 1u);
    // The same results again, to check that the Mac is not logged a second time. The empty set
    // that follows withdraws both devices, since each set of results replaces the previous one.
    faux.annonce("_airplay._tcp", annonces);
    faux.annonce("_airplay._tcp", {});
    EXPECT_TRUE(suivante(abonnement).empty());
    // No resolution was ever asked for: the model in the TXT record settles the matter before any
    // preparation.
    EXPECT_TRUE(faux.resolutions["Bureau"].empty());

    const auto texte = journal.texte();
    const std::string ecarte = "« Bureau » (MacBookPro18,1) écarté : un Mac n'est pas une enceinte";
    ASSERT_NE(texte.find(ecarte), std::string::npos);
    // The second search starts one character after the first match, so it finds nothing unless the
    // line was written twice.
    EXPECT_EQ(texte.find(ecarte, texte.find(ecarte) + 1), std::string::npos) << "logged once while set aside";
    EXPECT_NE(texte.find("« Salon » a disparu"), std::string::npos);
    EXPECT_EQ(texte.find("AABBCCDDEEFF"), std::string::npos);
}

// A receiver that announces AirPlay 1 only is not listed but told about, once, after the wait that lets the
// AirPlay announcement of a device that has both arrive.
TEST_F(DecouverteActeur, UnRecepteurAirPlay1SeulEstSignaleUneFoisSansEtreListe) {
    CaptureJournal journal;
    faux.adresses.emplace("Salon", AdresseEnceinte{"192.168.1.20", 7000});
    faux.adresses.emplace("Cuisine", AdresseEnceinte{"192.168.1.21", 5000});
    // Optional, so that a stream that has given nothing yet is not mistaken for one that gave an
    // empty list; the checks below expect the latter.
    std::optional<std::vector<std::string>> seuls;
    // The stream is created in the capture, hence before the task first runs, and is owned by the
    // closure. The closure is mutable because reading the next list changes the stream.
    auto lecteur = Auralin::lance(temps.executeur(), [&, flux = decouverte->recepteursAirPlay1Seul()]() mutable
                                  -> asio::awaitable<void> {
        while (auto noms = co_await flux.prochain())
            seuls = *noms;
    });
    auto abonnement = decouverte->enceintes();
    suivante(abonnement);
    const std::vector raop{service("AABBCCDDEEFF@Salon", {}, "_raop._tcp"),
                           service("112233445566@Cuisine", {}, "_raop._tcp")};
    faux.annonce("_raop._tcp", raop);
    // Both devices have so far announced AirPlay 1 alone. Salon's other announcement comes at 2 s,
    // within the wait, and so clears it; Cuisine's does not come.
    temps.avance(2s);
    faux.annonce("_airplay._tcp", {service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}})});
    EXPECT_EQ(suivante(abonnement).size(), 1u);
    // Salon is published without the clock moving, so the time is still 2 s. With a wait of 3 s
    // this step is 999 ms and stops 1 ms short of the end; the next step lands exactly on it.
    temps.avance(Decouverte::delaiAutreAnnonce - 2s - 1ms);
    EXPECT_EQ(seuls, std::vector<std::string>{});
    temps.avance(1ms);
    EXPECT_EQ(seuls, std::vector<std::string>{"Cuisine"});
    const std::string ligne = "« Cuisine » annonce seulement AirPlay 1 (_raop._tcp sans _airplay._tcp) : pas listé ; "
                              "docs/linux.md dit comment l'annoncer aussi en AirPlay";
    EXPECT_EQ(occurrences(journal.texte(), ligne), 1u) << journal.texte();
    EXPECT_EQ(occurrences(journal.texte(), "« Salon » annonce seulement"), 0u);

    // Announced again, gone and back: told about once in the object's life.
    faux.annonce("_raop._tcp", raop);
    // Salon's record alone remains, which withdraws Cuisine. The list follows what is announced
    // now, so it empties, while the log remembers that Cuisine has already been mentioned.
    faux.annonce("_raop._tcp", {raop[0]});
    temps.avance(0s);
    EXPECT_EQ(seuls, std::vector<std::string>{});
    faux.annonce("_raop._tcp", raop);
    // Long enough for a new wait to run out: Cuisine goes back on the list, but the log line must
    // not be repeated.
    temps.avance(10s);
    EXPECT_EQ(seuls, std::vector<std::string>{"Cuisine"});
    EXPECT_EQ(occurrences(journal.texte(), ligne), 1u);

    // Announced as AirPlay too, it is listed and no longer told about.
    faux.annonce("_airplay._tcp", {service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}}),
                                   service("Cuisine", {{"deviceid", "11:22:33:44:55:66"}})});
    // Cuisine's AirPlay 1 announcement is already known, so nothing is left to wait for once it
    // announces AirPlay.
    EXPECT_EQ(suivante(abonnement).size(), 2u);
    EXPECT_EQ(seuls, std::vector<std::string>{});
    EXPECT_EQ(journal.texte().find("112233445566"), std::string::npos) << "no hardware address in the log";
    // The reader loops until its stream ends, so the test has to stop it explicitly.
    lecteur.annule();
}

// A device whose AirPlay announcement does not show AirPlay 2 (shairport-sync 3.3.8 announced as users are
// told: its device id alone) is fed over AirPlay 1 only if its AirPlay 1 TXT says so, and that announcement
// comes on its own: the device is not offered, and a search for it (as a speaker turned on the instant it is
// seen makes) does not end, before it has come or the wait for it is over. One announcing AirPlay 2 is
// offered at once.
TEST_F(DecouverteActeur, UnAppareilSansAirPlay2AttendSonAnnonceAirPlay1AvantDEtreOffert) {
    CaptureJournal journal;
    // All three share one address, which does no harm here: the fake's scripts and the results are
    // told apart by service name.
    for (const auto* nom : {"Cuisine", "Grenier", "Salon"})
        faux.adresses.emplace(nom, AdresseEnceinte{"192.168.1.20", 5000});
    faux.lectures.emplace("Cuisine", DecouverteLecture::muette(ErreurAirPlay::reponseInattendue(400, "GET")));
    faux.lectures.emplace("Grenier", DecouverteLecture::muette(ErreurAirPlay::reponseInattendue(400, "GET")));
    // Each published list with the instant it came, so that the first appearance of each device
    // can be worked out afterwards.
    std::vector<std::pair<Auralin::Instant, std::vector<DecouverteEnceinte>>> publiees;
    auto lecteur = Auralin::lance(
        temps.executeur(), [&, abonnement = decouverte->enceintes()]() mutable -> asio::awaitable<void> {
            while (auto liste = co_await abonnement.prochain())
                publiees.emplace_back(Auralin::HorlogeContinue::now(), *liste);
        });
    // Lets the reader subscribe and the searches below start while nothing has been announced, so
    // that they have to wait for the devices.
    temps.avance(0s);
    const auto cuisine = lanceRecherche(
        temps, decouverte, DecouverteCritere::identifiant(IdentifiantEnceinte("11:22:33:44:55:66")),
        Decouverte::delaiRechercheParDefaut, true);
    const auto grenier = lanceRecherche(temps, decouverte, DecouverteCritere::nom("Grenier"),
                                        Decouverte::delaiRechercheParDefaut, true);
    temps.avance(0s);
    // Salon carries the AirPlay 2 features and serves as the control. Cuisine and Grenier give
    // their identifier alone; the first gets its AirPlay 1 record at 1 s, the second never does.
    faux.annonce("_airplay._tcp", {service("Cuisine", {{"deviceid", "11:22:33:44:55:66"}}),
                                   service("Grenier", {{"deviceid", "22:22:22:22:22:22"}}),
                                   service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}, featuresAirPlay2})});
    std::optional<DecouverteReleve> pendantLAttente;
    // This snapshot lasts one second and runs to its end here, so it both observes the waiting
    // devices and brings the clock to 1 s for the next announcement.
    temps.execute([&]() -> asio::awaitable<void> { pendantLAttente = co_await decouverte->releve(1s); }());
    faux.annonce("_raop._tcp",
                 {service("112233445566@Cuisine", {{"et", "0,1"}, {"cn", "0,1"}}, "_raop._tcp")});
    temps.avance(1min);

    ASSERT_TRUE(cuisine->valeur.has_value())
        << cuisine->echec.value_or(ErreurAirPlay::annulee()).description();
    // The search ends at the very instant the AirPlay 1 record arrives, not at the end of the 3 s
    // wait.
    EXPECT_EQ(cuisine->fin, temps.debut() + 1s) << "found once its AirPlay 1 announcement came";
    EXPECT_TRUE(cuisine->valeur->chef().raopEnClair());
    ASSERT_TRUE(grenier->valeur.has_value());
    EXPECT_EQ(grenier->fin, temps.debut() + Decouverte::delaiAutreAnnonce)
        << "without one, at the end of the wait";

    ASSERT_TRUE(pendantLAttente.has_value());
    // Both have an address and have already answered, yet a snapshot reports them as pending while
    // the other announcement is awaited.
    EXPECT_EQ(pendantLAttente->enAttente, (std::vector<std::string>{"Cuisine", "Grenier"}));
    ASSERT_EQ(pendantLAttente->enceintes.size(), 1u);
    EXPECT_EQ(pendantLAttente->enceintes[0].chef().nomService, "Salon")
        << "announcing AirPlay 2: offered at once";
    // When each device was first offered, and the protocol it was offered with.
    std::map<std::string, std::pair<Auralin::Duree, std::string>> offerts;
    // The lists are in order of time and try_emplace keeps an existing entry, so what remains for
    // each device is its first offer; later lists do not overwrite it.
    for (const auto& [instant, liste] : publiees)
        for (const auto& enceinte : liste)
            offerts.try_emplace(enceinte.chef().nomService, instant - temps.debut(),
                                enceinte.chef().protocoleEnvoi());
    // Cuisine is offered with the older protocol because its AirPlay 1 record was there in time.
    // Grenier had none when its wait ended, so it falls back to AirPlay 2.
    const std::map<std::string, std::pair<Auralin::Duree, std::string>> attendus{
        {"Salon", {0s, "AirPlay 2"}},
        {"Cuisine", {1s, "ancien protocole en clair (RAOP, ALAC)"}},
        {"Grenier", {Decouverte::delaiAutreAnnonce, "AirPlay 2"}}};
    EXPECT_EQ(offerts, attendus);
    // Two lines expected, one each for Cuisine and Grenier; Salon has nothing to wait for.
    EXPECT_EQ(occurrences(journal.texte(), "n'annonce pas AirPlay 2 : pas listé avant son annonce AirPlay 1 "
                                           "(_raop._tcp), attendue 3 s au plus"),
              2u)
        << journal.texte();
    lecteur.annule();
}

// When the last consumer leaves, the browsing run ends and the devices it found are dropped. The
// next consumer starts a new run, in which the same device counts as new.
TEST_F(DecouverteActeur, UnNouveauParcoursRepartDeRien) {
    faux.adresses.emplace("Salon", AdresseEnceinte{"192.168.1.20", 7000});
    auto premier = decouverte->enceintes();
    suivante(premier);
    // A copy of the callback, because the fake drops its receivers when the run ends, and the test
    // needs to call this one after that.
    auto ancien = faux.recepteurs.at("_airplay._tcp");
    faux.annonce("_airplay._tcp", {service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}})});
    EXPECT_EQ(suivante(premier).size(), 1u);
    { auto fin = std::move(premier); }
    temps.avance(0s);

    auto second = decouverte->enceintes();
    EXPECT_TRUE(suivante(second).empty()) << "everything was forgotten";
    // A late event of the ended run changes nothing.
    ancien(EvenementBonjour{
        EvenementBonjour::Resultats{{service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}})}}});
    // Leaves time for a resolution to show if the stale event had been accepted; the count must
    // still be 1 from the first run.
    temps.avance(1min);
    EXPECT_EQ(faux.resolutions["Salon"].size(), 1u);
    faux.annonce("_airplay._tcp", {service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}})});
    EXPECT_EQ(suivante(second).size(), 1u);
    // The second resolution shows that the device was prepared afresh and not restored from the
    // earlier run.
    EXPECT_EQ(faux.resolutions["Salon"].size(), 2u);
}

// A browse failure is kept as the current error until that browse reports that it is ready again.
// It is logged when it changes, not each time it is reported.
TEST_F(DecouverteActeur, PanneDeNavigationSignaleeUneFoisPuisEffacee) {
    CaptureJournal journal;
    auto abonnement = decouverte->enceintes();
    suivante(abonnement);
    // Sends an event straight to the AirPlay browse receiver, then lets the actor handle it, so
    // that the next query sees its effect.
    const auto signale = [&](EvenementBonjour evenement) {
        faux.recepteurs.at("_airplay._tcp")(std::move(evenement));
        temps.avance(0s);
    };
    // The error is read through a coroutine, so it has to be run on the virtual executor to get
    // its value.
    const auto erreur = [&] {
        std::optional<ErreurAirPlay> lue;
        temps.execute([&]() -> asio::awaitable<void> { lue = co_await decouverte->erreurNavigation(); }());
        return lue;
    };
    signale({EvenementBonjour::Panne{"Daemon not running"}});
    signale({EvenementBonjour::Panne{"Daemon not running"}});
    EXPECT_EQ(erreur(), ErreurAirPlay::reseau("Bonjour en échec : Daemon not running"));
    signale({EvenementBonjour::Pret{}});
    EXPECT_EQ(erreur(), std::nullopt);

    const auto texte = journal.texte();
    const std::string ligne = "erreur : _airplay._tcp : Bonjour en échec : Daemon not running";
    ASSERT_NE(texte.find(ligne), std::string::npos);
    EXPECT_EQ(texte.find(ligne, texte.find(ligne) + 1), std::string::npos)
        << "an unchanged failure is not logged again";
}

// With no subscriber at all, a search starts the browsing, waits for a matching device and stops
// the browsing when it ends.
TEST_F(DecouverteActeur, RechercheTrouveeParUnePublicationUlterieure) {
    faux.adresses.emplace("Salon", AdresseEnceinte{"192.168.1.20", 7000});
    // Given without colons and in lower case, unlike the announcement, and still expected to
    // match.
    const auto recherche = lanceRecherche(
        temps, decouverte, DecouverteCritere::identifiant(IdentifiantEnceinte("aabbccddeeff")));
    temps.avance(2s);
    ASSERT_EQ(faux.recepteurs.size(), 2u) << "a search browses by itself";
    // The AirPlay 2 features matter here: without them the device would be held back, and the
    // search would not end at 2 s.
    faux.annonce("_airplay._tcp", {service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}, featuresAirPlay2})});
    temps.avance(0s);
    ASSERT_TRUE(recherche->valeur.has_value());
    EXPECT_EQ(recherche->valeur->chef().nomService, "Salon");
    EXPECT_EQ(recherche->fin, temps.debut() + 2s);
    EXPECT_TRUE(faux.recepteurs.empty()) << "its claim released, browsing stops";
}

// Two searches share one browsing run. Cancelling one must neither stop the other nor take its
// receivers away.
TEST_F(DecouverteActeur, RechercheEchueOuAnnulee) {
    const auto absente = lanceRecherche(temps, decouverte, DecouverteCritere::nom("Grenier"));
    const auto annulee = lanceRecherche(temps, decouverte, DecouverteCritere::nom("Cave"));
    temps.avance(4s);
    annulee->tache.annule();
    temps.avance(0s);
    EXPECT_EQ(annulee->echec, ErreurAirPlay::annulee());
    EXPECT_EQ(annulee->fin, temps.debut() + 4s);
    // Two receivers, one per service type, and not two per search.
    EXPECT_EQ(faux.recepteurs.size(), 2u) << "the other search still browses";

    temps.avance(1min);
    EXPECT_EQ(absente->echec, ErreurAirPlay::introuvable());
    // The search that goes on keeps its own deadline, counted from its start and unaffected by the
    // cancellation at 4 s.
    EXPECT_EQ(absente->fin, temps.debut() + Decouverte::delaiRechercheParDefaut);
    EXPECT_TRUE(faux.recepteurs.empty());
}

// A search for a device whose last outcome was a failure reads it again at once. If that fails
// too, the search ends with the read's own error, without waiting for its deadline.
TEST_F(DecouverteActeur, RechercheDUnAppareilEnEchecLeRelitEtRendSonErreur) {
    faux.adresses.emplace("Salon", AdresseEnceinte{"192.168.1.20", 7000});
    faux.lectures.emplace("Salon", DecouverteLecture::injoignable(ErreurAirPlay::connexionRefusee()));
    auto abonnement = decouverte->enceintes();
    suivante(abonnement);
    faux.annonce("_airplay._tcp", {service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}})});
    temps.avance(3s);
    // Lower case on purpose: the name is matched without regard to case.
    const auto recherche = lanceRecherche(temps, decouverte, DecouverteCritere::nom("salon"));
    temps.avance(0s);
    EXPECT_EQ(recherche->echec, ErreurAirPlay::connexionRefusee());
    // Reads at 0 s and 3 s. The automatic retry was not due before 10 s, so the second one comes
    // from the search.
    const std::vector<Auralin::Instant> attendues{temps.debut(), temps.debut() + 3s};
    EXPECT_EQ(faux.lecturesDemandees["Salon"], attendues) << "probed again at once, not left to its retry";
}

TEST_F(DecouverteActeur, RelectureDemandeeAvantDeRendreOuALEcheance) {
    CaptureJournal journal;
    faux.adresses.emplace("Salon", AdresseEnceinte{"192.168.1.20", 7000});
    auto abonnement = decouverte->enceintes();
    suivante(abonnement);
    // With AirPlay 2 announced, the speaker is published at the starting instant, which is why the
    // second search can be timed from temps.debut().
    faux.annonce("_airplay._tcp", {service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}, featuresAirPlay2})});
    EXPECT_EQ(suivante(abonnement).size(), 1u);
    const auto salon = DecouverteCritere::nom("Salon");

    // A good last outcome: found at once, nothing probed.
    const auto sansRelecture = lanceRecherche(temps, decouverte, salon);
    temps.avance(0s);
    ASSERT_TRUE(sansRelecture->valeur.has_value());
    EXPECT_EQ(faux.lecturesDemandees["Salon"].size(), 1u);

    // Asked to read again: found once the fresh read ends, 2 s later.
    faux.dureesLecture.emplace("Salon", 2s);
    const auto relue = lanceRecherche(temps, decouverte, salon, 10s, true);
    temps.avance(1min);
    ASSERT_TRUE(relue->valeur.has_value());
    EXPECT_EQ(relue->fin, temps.debut() + 2s);

    // A read slower than the deadline: the published speaker is given at the deadline all the same.
    faux.dureesLecture.insert_or_assign("Salon", 30s);
    const auto debut = Auralin::HorlogeContinue::now();
    // Started at 60 s with a 5 s deadline, the search must end at 65 s, although the read it asked
    // for would last until 90 s.
    const auto echue = lanceRecherche(temps, decouverte, salon, 5s, true);
    temps.avance(1min);
    ASSERT_TRUE(echue->valeur.has_value());
    EXPECT_EQ(echue->fin, debut + 5s);
    const auto texte = journal.texte();
    // One line for each of the two searches that asked for a fresh read; the first search caused
    // none.
    EXPECT_EQ(occurrences(texte, "« Salon » relu (relecture demandée)"), 2u);
    EXPECT_NE(texte.find("« Salon » rendue à l'échéance, un membre de la paire encore en lecture"),
              std::string::npos);
}

// One snapshot over seven devices that cover the possible outcomes: read, mute, unreachable in two
// ways, still resolving, still being read, and set aside.
TEST_F(DecouverteActeur, ReleveDeCeQuiAEteVu) {
    for (const auto* nom : {"Salon", "Cave", "Cuisine", "Atelier"})
        faux.adresses.emplace(nom, AdresseEnceinte{"192.168.1.20", 7000});
    faux.lectures.emplace("Cave", DecouverteLecture::muette(ErreurAirPlay::accesRefuse()));
    faux.lectures.emplace("Cuisine", DecouverteLecture::injoignable(ErreurAirPlay::connexionRefusee()));
    faux.lectures.emplace("Atelier", DecouverteLecture::injoignable(ErreurAirPlay::delaiDepasse()));
    // A read of 5 s outlasts the 3 s snapshot, so Lente is caught in the middle of its read.
    // Grenier has no address and is caught while still resolving.
    faux.dureesLecture.emplace("Lente", 5s);
    faux.adresses.emplace("Lente", AdresseEnceinte{"192.168.1.21", 7000});

    const auto releve = lanceReleve(temps, decouverte);
    temps.avance(0s);
    ASSERT_EQ(faux.recepteurs.size(), 2u) << "a snapshot browses by itself";
    faux.annonce("_airplay._tcp",
                 {service("Salon", {{"deviceid", "aa:00:00:00:00:01"}, featuresAirPlay2}),
                  service("Cave", {{"deviceid", "aa:00:00:00:00:02"}, featuresAirPlay2}),
                  // Filed first by its key, listed after Atelier by its name.
                  service("Cuisine", {{"deviceid", "11:00:00:00:00:01"}, {"model", "Enceinte1,1"}}),
                  service("Atelier", {{"deviceid", "22:00:00:00:00:01"}}),
                  service("Grenier", {{"deviceid", "aa:00:00:00:00:03"}}),
                  service("Lente", {{"deviceid", "aa:00:00:00:00:04"}}),
                  service("Bureau", {{"deviceid", "aa:00:00:00:00:05"}, {"model", "iMac21,1"}})});
    temps.avance(Decouverte::dureeReleveParDefaut);

    ASSERT_TRUE(releve->valeur.has_value()) << releve->echec.value_or(ErreurAirPlay::annulee()).description();
    EXPECT_EQ(releve->fin, temps.debut() + 3s);
    std::vector<std::string> publiees;
    for (const auto& enceinte : releve->valeur->enceintes)
        publiees.push_back(enceinte.chef().nomService);
    // Sorted by name: Salon was announced first and has the lower identifier, yet it comes after
    // Cave. Cave refused its /info and is listed all the same.
    EXPECT_EQ(publiees, (std::vector<std::string>{"Cave", "Salon"})) << "reachable, /info read or not";
    EXPECT_EQ(releve->valeur->ecartes, (std::vector{DecouverteEcarte{"Bureau", "iMac21,1", "Mac"}}));
    // Each entry holds the name, the model and the reason. Atelier announced no model, so it is
    // shown as "inconnu".
    EXPECT_EQ(
        releve->valeur->injoignables,
        (std::vector{
            DecouverteEcarte{"Atelier", "inconnu", ErreurAirPlay::delaiDepasse().description()},
            DecouverteEcarte{"Cuisine", "Enceinte1,1", ErreurAirPlay::connexionRefusee().description()}}));
    EXPECT_EQ(releve->valeur->enAttente, (std::vector<std::string>{"Grenier", "Lente"}))
        << "still resolving, still reading";
    EXPECT_TRUE(faux.recepteurs.empty()) << "its claim released, browsing stops";
}

// A snapshot must not pass off a browsing failure as an empty network: it ends with the error
// instead of a result.
TEST_F(DecouverteActeur, ReleveEnPanneOuAnnule) {
    const auto enPanne = lanceReleve(temps, decouverte);
    temps.avance(0s);
    // The failure of one of the two browses is enough, even though the other has reported none.
    faux.recepteurs.at("_raop._tcp")(EvenementBonjour{EvenementBonjour::Panne{"Daemon not running"}});
    temps.avance(1min);
    EXPECT_EQ(enPanne->echec, ErreurAirPlay::reseau("Bonjour en échec : Daemon not running"));
    EXPECT_TRUE(faux.recepteurs.empty());

    const auto annule = lanceReleve(temps, decouverte);
    temps.avance(1s);
    annule->tache.annule();
    temps.avance(0s);
    // Ending with the cancellation also shows that the failure from the previous run did not carry
    // over into this one.
    EXPECT_EQ(annule->echec, ErreurAirPlay::annulee());
    EXPECT_TRUE(faux.recepteurs.empty());
}

// Closed as its owner goes, while a subscriber still holds the speakers' stream: the retry planned for a
// device whose /info failed, the probe of one that does not resolve and a search in flight all end at once,
// nothing is left waiting on the executor, and neither a late announcement, nor a later consumer, nor a later
// search starts anything.
TEST_F(DecouverteActeur, FermeeElleNeLaisseRienEnAttente) {
    faux.adresses.emplace("Salon", AdresseEnceinte{"192.168.1.20", 5000});
    faux.lectures.emplace("Salon", DecouverteLecture::muette(ErreurAirPlay::reponseInattendue(400, "GET")));
    auto abonnement = decouverte->enceintes();
    suivante(abonnement);
    // Taken before the closing, to play the part of a Bonjour callback that arrives too late.
    const auto annonceTardive = faux.recepteurs.at("_airplay._tcp");
    faux.annonce("_airplay._tcp", {service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}}),
                                   service("Cuisine", {{"deviceid", "11:22:33:44:55:66"}})});
    const auto recherche = lanceRecherche(temps, decouverte, DecouverteCritere::nom("Grenier"));
    temps.avance(1s); // Salon's next read is due at 10 s; Cuisine's resolution waits until 3 s
    // Gives the instant of the next timer, or the maximum when there is none. Timers must be
    // pending here, or the same check after the closing would prove nothing.
    ASSERT_NE(temps.executePrets(), Auralin::Instant::max());

    decouverte->ferme();
    // Once the closing has run, no timer is left.
    temps.avance(0s);
    EXPECT_EQ(temps.executePrets(), Auralin::Instant::max());
    EXPECT_EQ(recherche->echec, ErreurAirPlay::annulee());
    EXPECT_TRUE(faux.recepteurs.empty());

    annonceTardive(EvenementBonjour{
        EvenementBonjour::Resultats{{service("Grenier", {{"deviceid", "aa:00:00:00:00:03"}})}}});
    // Held until the end of the test, so that any browsing it started would still be visible in
    // the checks below.
    auto autre = decouverte->enceintes();
    const auto tardive = lanceRecherche(temps, decouverte, DecouverteCritere::nom("Salon"));
    temps.avance(1min);
    EXPECT_EQ(tardive->echec, ErreurAirPlay::annulee());
    EXPECT_TRUE(faux.recepteurs.empty());
    // The counts from before the closing: neither Salon's read due at 10 s nor Cuisine's second
    // resolution due at 3 s took place.
    EXPECT_EQ(faux.lecturesDemandees["Salon"].size(), 1u);
    EXPECT_EQ(faux.resolutions["Cuisine"].size(), 1u);
    // Uses contains because indexing the map would create the entry the check is about.
    EXPECT_FALSE(faux.resolutions.contains("Grenier"));
}

} // namespace
