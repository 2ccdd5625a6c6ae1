// The discovery actor end to end, in a network namespace of the test's own: a real AirPlay 1 receiver
// (shairport-sync, which announces only "_raop._tcp") behind a real avahi-daemon. Alone it is not listed,
// and discovery says so; completed by an "_airplay._tcp" record of its device id, announced with the avahi
// service file that docs/linux.md gives users, it is. The peers run in real time; no duration is asserted,
// each wait only has a generous bound.

#include "airplay/Commun/Journal.hpp"
#include "airplay/Decouverte/Decouverte.hpp"
#include "airplay/Raop/RaopCible.hpp"
#include "fondation/Delai.hpp"
#include "fondation/Sommeil.hpp"
#include "tests/commun/AnnonceAvahi.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/BusSystemePrive.hpp"
#include "tests/commun/CaptureJournal.hpp"
#include "tests/commun/PairShairport.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using AuralinTests::CaptureJournal;
using AuralinTests::PairShairport;
using AuralinTests::AnnonceAirPlay;
using AuralinTests::avahiPublish;
using AuralinTests::avecDeuxPoints;
using AuralinTests::prefixeRaop;

namespace {

// Bounds each wait separately, not the whole test. When it runs out the helpers return nothing,
// which the checks after the run report.
constexpr auto patience = 30s;
using Liste = std::vector<DecouverteEnceinte>;

// Finds a speaker by the service name of its chef(), or gives null. The pointer leads into the
// list passed in, so that list must outlive it.
const DecouverteEnceinte* nommee(const Liste& liste, const std::string& nomService) {
    const auto trouvee = std::find_if(liste.begin(), liste.end(), [&](const DecouverteEnceinte& enceinte) {
        return enceinte.chef().nomService == nomService;
    });
    return trouvee == liste.end() ? nullptr : &*trouvee;
}

// The next list of receivers announcing AirPlay 1 only that equals `attendue`; none after `patience`.
asio::awaitable<std::optional<std::vector<std::string>>>
jusquaAirPlay1Seul(Auralin::Flux<std::vector<std::string>>::Abonnement& abonnement,
                   std::vector<std::string> attendue) {
    // The lambda takes what it needs as parameters and captures nothing. It is a temporary, gone
    // before the coroutine is awaited, so captures would dangle, whereas parameters are kept in
    // the coroutine's frame. The subscription is still a reference and must outlive the wait.
    auto attente = [](Auralin::Flux<std::vector<std::string>>::Abonnement& abonnement,
                      std::vector<std::string> attendue) -> asio::awaitable<std::vector<std::string>> {
        // Lists that differ are skipped; the loop ends without a match only when the stream itself
        // ends.
        while (auto noms = co_await abonnement.prochain())
            if (*noms == attendue) co_return *noms;
        // An empty list is a value the test waits for, so the end of the stream returns a marker
        // that cannot pass for it.
        co_return std::vector<std::string>{"(fin du flux)"};
    }(abonnement, std::move(attendue));
    co_return co_await Auralin::avecDelai(patience, std::move(attente));
}

// The next published list that satisfies `condition`; none after `patience`.
asio::awaitable<std::optional<Liste>> jusqua(Decouverte::Abonnement& abonnement,
                                             std::function<bool(const Liste&)> condition) {
    // Built like the wait above: the condition is moved into the coroutine's frame, and nothing is
    // captured.
    auto attente = [](Decouverte::Abonnement& abonnement,
                      std::function<bool(const Liste&)> condition) -> asio::awaitable<Liste> {
        while (auto liste = co_await abonnement.prochain())
            if (condition(*liste)) co_return *liste;
        co_return Liste{};
    }(abonnement, std::move(condition));
    co_return co_await Auralin::avecDelai(patience, std::move(attente));
}

TEST(DecouverteActeurAvahi, UneEnceinteShairportVueTrouveePuisDisparue) {
    // Comes first because it supplies the bus that the next line needs.
    PairShairport shairport;
    AuralinTests::BusSystemePrive bus(shairport.valeur("BUS"));
    const auto prefixe = prefixeRaop();
    // The rest of the test builds the device identifier from this prefix, so without its 12
    // characters there is no point in going on.
    ASSERT_EQ(prefixe.size(), 12u) << "shairport-sync's AirPlay 1 service not seen";
    const auto port = std::to_string(shairport.port());
    // A device that is no speaker: discovery must set it aside, and the report checked at the end
    // must name it.
    auto mac = avahiPublish(
        {"Mon Mac", "_airplay._tcp", "7000", "deviceid=12:34:56:78:9A:BC", "model=MacBookPro18,1"});
    // Left empty so that the AirPlay announcement starts only once the AirPlay 1 one has been seen
    // alone.
    std::optional<AnnonceAirPlay> enceinte;

    // The level is raised and the capture opened before discovery exists, so that its first lines
    // are caught as well.
    Journal::regleNiveau(NiveauJournal::detaille);
    CaptureJournal journal;
    asio::io_context io;
    auto decouverte = Decouverte::cree(io.get_executor());
    // The coroutine fills these and the checks come after it, because the ASSERT macros leave with
    // a plain return, which a coroutine does not allow.
    std::optional<Liste> vue;
    std::optional<DecouverteEnceinte> trouvee;
    std::optional<ErreurAirPlay> fermee;
    std::optional<DecouverteReleve> releve;
    std::optional<Liste> apresDisparition;
    std::optional<std::vector<std::string>> airPlay1Seul, airPlay1SeulApres;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        // Both subscriptions are taken before the first wait and serve all the later ones, so each
        // wait carries on from where the last one stopped.
        auto seuls = decouverte->recepteursAirPlay1Seul();
        auto abonnement = decouverte->enceintes();
        // Its AirPlay 1 announcement alone: not listed, and told about.
        auto seulAttendu = jusquaAirPlay1Seul(seuls, std::vector<std::string>{"Auralin Test"});
        airPlay1Seul = co_await std::move(seulAttendu);
        // Carries the same device identifier as the AirPlay 1 service, written in the
        // avecDeuxPoints form. That shared identifier is what lets discovery join the two
        // announcements into one device.
        enceinte.emplace(shairport, "Auralin Test", shairport.port(), avecDeuxPoints(prefixe));
        vue = co_await jusqua(abonnement, [](const Liste& liste) { return nommee(liste, "Auralin Test"); });
        // Once announced as AirPlay, the name must also leave the AirPlay 1 only list, so an empty
        // list is awaited on the same subscription.
        auto aucunAttendu = jusquaAirPlay1Seul(seuls, std::vector<std::string>{});
        airPlay1SeulApres = co_await std::move(aucunAttendu);

        // Searches with the bare prefix, although the device found carries the avecDeuxPoints
        // form: the search must match across the two spellings.
        auto identifiant = DecouverteCritere::identifiant(IdentifiantEnceinte(prefixe));
        trouvee = co_await decouverte->cherche(identifiant);

        // Announced on a port where nothing listens.
        auto ferme = avahiPublish({"Ferme", "_airplay._tcp", "5999", "deviceid=22:22:22:22:22:22"});
        auto recherche = decouverte->cherche(DecouverteCritere::nom("Ferme"));
        // The search is meant to fail, so its error is kept as a result and compared later with
        // connexionRefusee.
        fermee = co_await AuralinTests::echecDe(std::move(recherche));
        // Taken while the speaker is still announced, since the checks look for it in this report;
        // it must come before the withdrawal below.
        releve = co_await decouverte->releve();

        enceinte->retire();
        apresDisparition =
            co_await jusqua(abonnement, [](const Liste& liste) { return !nommee(liste, "Auralin Test"); });
    }());
    // The subscription's end reaches the actor, which stops browsing before the context goes.
    AuralinTests::execute(io, []() -> asio::awaitable<void> { co_await Auralin::dors(500ms); }());
    // Read only after the pause, so that lines logged while the actor stops are included.
    const auto texte = journal.texte();
    // The level is shared by the whole process. It is put back before the first ASSERT, which
    // could leave the test early and pass the detailed level on to the next one.
    Journal::regleNiveau(NiveauJournal::normal);

    EXPECT_EQ(airPlay1Seul, std::vector<std::string>{"Auralin Test"}) << texte;
    const std::string ligneAirPlay1 = "« Auralin Test » annonce seulement AirPlay 1 (_raop._tcp sans _airplay._tcp) : "
                                      "pas listé ; docs/linux.md dit comment l'annoncer aussi en AirPlay";
    EXPECT_NE(texte.find(ligneAirPlay1), std::string::npos) << texte;
    // The first and the last place found are the same, so the line appears once, however many
    // lists were published meanwhile.
    EXPECT_EQ(texte.find(ligneAirPlay1), texte.rfind(ligneAirPlay1)) << "logged once";
    EXPECT_EQ(airPlay1SeulApres, std::vector<std::string>{}) << "announced as AirPlay, it is listed";
    // Stops here if there is no list, since the next line reads through the optional.
    ASSERT_TRUE(vue.has_value()) << texte;
    const auto* vueEnceinte = nommee(*vue, "Auralin Test");
    ASSERT_EQ(vueEnceinte->appareils.size(), 1u) << "one tracked device for both announcements";
    const auto& appareil = vueEnceinte->chef();
    EXPECT_EQ(appareil.identifiant.valeurBrute(), avecDeuxPoints(prefixe));
    EXPECT_EQ(appareil.adresse, (AdresseEnceinte{"127.0.0.1", shairport.port()}));
    EXPECT_EQ(appareil.portRaop, shairport.port());
    EXPECT_EQ(appareil.txtRaop.at("am"), "ShairportSync") << "its AirPlay 1 TXT is attached";
    // The receiver is kept although its /info gave nothing usable: the address stays known and
    // only the device information is empty. The access and protocol checked below therefore cannot
    // rest on it.
    EXPECT_FALSE(appareil.info.has_value());
    EXPECT_NE(
        texte.find("« Auralin Test » joignable (127.0.0.1:" + port + ") mais /info sans réponse utilisable"),
        std::string::npos)
        << "GET /info refused: reachable, without device information";
    EXPECT_EQ(appareil.acces(), ExigenceAcces::aucune());
    EXPECT_TRUE(appareil.raopEnClair());
    EXPECT_EQ(appareil.protocoleEnvoi(), "ancien protocole en clair (RAOP, ALAC)");
    // A target made from the discovered device must equal one made by hand from name, address and
    // port.
    EXPECT_EQ(RaopCible(appareil), RaopCible("Auralin Test", "127.0.0.1", shairport.port()));

    ASSERT_TRUE(trouvee.has_value());
    EXPECT_EQ(trouvee->chef().nomService, "Auralin Test");
    EXPECT_EQ(fermee, ErreurAirPlay::connexionRefusee());
    ASSERT_TRUE(releve.has_value());
    // The comparison covers the whole list, so the Mac must be the only one set aside. "Ferme",
    // which refused its connection, does not count as such.
    EXPECT_EQ(releve->ecartes, (std::vector{DecouverteEcarte{"Mon Mac", "MacBookPro18,1", "Mac"}}));
    EXPECT_NE(nommee(releve->enceintes, "Auralin Test"), nullptr);
    EXPECT_TRUE(apresDisparition.has_value()) << "withdrawn, the speaker leaves the list";
    EXPECT_NE(texte.find("« Auralin Test » a disparu"), std::string::npos);
    EXPECT_EQ(texte.find(prefixe), std::string::npos) << "no hardware address in the log";
}

} // namespace
