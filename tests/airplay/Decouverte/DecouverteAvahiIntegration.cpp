// The Bonjour layer and address resolution against a real avahi-daemon, in a network namespace of the
// test's own, with records published by avahi-publish (and, for a TXT change, by a publisher over D-Bus).
// The waits here are the daemon's real time; no duration is asserted.

#include "airplay/Decouverte/DecouverteResolution.hpp"
#include "fondation/FileGlobale.hpp"
#include "fondation/Tache.hpp"
#include "plateforme/NavigateurBonjour.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/ContexteDemonte.hpp"
#include "tests/commun/FilsDuProcessus.hpp"
#include "tests/commun/PairAvahi.hpp"
#include "tests/commun/Processus.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinPlateforme;
using namespace std::chrono_literals;
using AuralinTests::PairAvahi;
using AuralinTests::Processus;

namespace {

constexpr auto type = "_airplay._tcp";
// Generous: the daemon answers within a second or two, a loaded machine may take longer.
constexpr auto patience = 30s;

// The browser's events, handed from the Avahi thread to the test's.
class Evenements {
public:
    NavigateurBonjour::Recepteur recepteur() {
        return [this](EvenementBonjour evenement) {
            std::lock_guard verrou(garde_);
            file_.push_back(std::move(evenement));
            signal_.notify_all();
        };
    }

    // Takes events until one satisfies `condition`, which gets each one; false after `patience`.
    bool jusqua(const std::function<bool(const EvenementBonjour&)>& condition) {
        std::unique_lock verrou(garde_);
        const auto limite = std::chrono::steady_clock::now() + patience;
        while (true) {
            if (!signal_.wait_until(verrou, limite, [&] { return !file_.empty(); })) return false;
            const auto evenement = std::move(file_.front());
            file_.pop_front();
            vus.push_back(evenement);
            if (condition(evenement)) return true;
        }
    }

    // Takes events until a result set satisfies `condition`.
    bool jusquauxResultats(const std::function<bool(const std::vector<ServiceBonjour>&)>& condition) {
        return jusqua([&](const EvenementBonjour& e) {
            const auto* resultats = std::get_if<EvenementBonjour::Resultats>(&e.valeur);
            return resultats && condition(resultats->services);
        });
    }

    // The result sets taken so far, from the `depuis`-th event taken on.
    std::vector<std::vector<ServiceBonjour>> ensembles(std::size_t depuis = 0) const {
        std::vector<std::vector<ServiceBonjour>> resultat;
        for (auto i = depuis; i < vus.size(); ++i)
            if (const auto* r = std::get_if<EvenementBonjour::Resultats>(&vus[i].valeur)) resultat.push_back(r->services);
        return resultat;
    }

    std::vector<EvenementBonjour> vus;

private:
    std::mutex garde_;
    std::condition_variable signal_;
    std::deque<EvenementBonjour> file_;
};

const ServiceBonjour* service(const std::vector<ServiceBonjour>& services, const std::string& nom) {
    const auto trouve = std::find_if(services.begin(), services.end(), [&](const auto& s) { return s.point.nom == nom; });
    return trouve == services.end() ? nullptr : &*trouve;
}

bool estPret(const EvenementBonjour& e) { return std::holds_alternative<EvenementBonjour::Pret>(e.valeur); }
bool estPanne(const EvenementBonjour& e) { return std::holds_alternative<EvenementBonjour::Panne>(e.valeur); }

Processus avahiPublish(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"avahi-publish", "-s"});
    return Processus(arguments);
}

std::string publieur() {
    const char* racine = std::getenv("AURALIN_RACINE");
    return std::string(racine ? racine : ".") + "/tests/pairs/avahi/publie.py";
}

// One daemon for every test (see PairAvahi); each test publishes names of its own.
class DecouverteAvahi : public testing::Test {
protected:
    static void SetUpTestSuite() { avahi = std::make_unique<PairAvahi>(); }
    static void TearDownTestSuite() { avahi.reset(); }
    static std::unique_ptr<PairAvahi> avahi;
};
std::unique_ptr<PairAvahi> DecouverteAvahi::avahi;

EntreesTXT triees(EntreesTXT entrees) {
    std::sort(entrees.begin(), entrees.end());
    return entrees;
}

TEST_F(DecouverteAvahi, ServicesSuivisAvecLeurTXT) {
    Evenements evenements;
    NavigateurBonjour navigateur(type, "local", evenements.recepteur());
    ASSERT_TRUE(evenements.jusqua(estPret));

    auto salon = avahiPublish({"Salon", type, "7000", "deviceid=AA:BB:CC:DD:EE:FF", "model=Enceinte1,1",
                               "drapeau", "vide="});
    ASSERT_TRUE(evenements.jusquauxResultats([](const auto& s) { return service(s, "Salon"); }));
    const auto& premiers = std::get<EvenementBonjour::Resultats>(evenements.vus.back().valeur).services;
    ASSERT_EQ(premiers.size(), 1U);
    EXPECT_EQ(premiers[0].point, (PointBonjour{"Salon", type, "local"}));
    EXPECT_EQ(premiers[0].port, 7000);
    EXPECT_EQ(triees(premiers[0].txt), (EntreesTXT{{"deviceid", "AA:BB:CC:DD:EE:FF"},
                                                   {"drapeau", ""},
                                                   {"model", "Enceinte1,1"},
                                                   {"vide", ""}}));

    // A TXT change reaches the set without the service leaving it.
    Processus cuisine({"/usr/bin/python3", publieur(), "Cuisine", type, "7001", "v=1"});
    ASSERT_EQ(cuisine.ligne(), "publié");
    ASSERT_TRUE(evenements.jusquauxResultats([](const auto& s) { return service(s, "Cuisine"); }));
    const auto avantChangement = evenements.vus.size();
    cuisine.ecris("v=2 nouveau=oui");
    ASSERT_EQ(cuisine.ligne(), "txt");
    ASSERT_TRUE(evenements.jusquauxResultats([](const auto& s) {
        const auto* c = service(s, "Cuisine");
        return c && triees(c->txt) == EntreesTXT{{"nouveau", "oui"}, {"v", "2"}};
    }));
    for (const auto& services : evenements.ensembles(avantChangement))
        EXPECT_NE(service(services, "Cuisine"), nullptr) << "« Cuisine » a disparu pendant le changement";

    // Withdrawn: gone from the set.
    salon.arrete();
    ASSERT_TRUE(evenements.jusquauxResultats([](const auto& s) { return !service(s, "Salon") && service(s, "Cuisine"); }));
}

TEST_F(DecouverteAvahi, CopiesDeDeuxInterfacesFusionnees) {
    ASSERT_TRUE(avahi->arreteDemon());
    ASSERT_TRUE(avahi->demarreDemon(true));
    Evenements evenements;
    NavigateurBonjour navigateur(type, "local", evenements.recepteur());
    auto salon = avahiPublish({"Double", type, "7000", "deviceid=AA:BB"});
    ASSERT_TRUE(evenements.jusquauxResultats([](const auto& s) { return service(s, "Double"); }));
    // Both copies have come by now when a second publication is seen.
    auto cuisine = avahiPublish({"Autre", type, "7001"});
    ASSERT_TRUE(evenements.jusquauxResultats([](const auto& s) { return service(s, "Autre"); }));
    for (const auto& services : evenements.ensembles())
        EXPECT_LE(std::count_if(services.begin(), services.end(), [](const auto& s) { return s.point.nom == "Double"; }),
                  1);
    salon.arrete();
    ASSERT_TRUE(evenements.jusquauxResultats([](const auto& s) { return !service(s, "Double"); }));
    ASSERT_TRUE(avahi->arreteDemon());
    ASSERT_TRUE(avahi->demarreDemon());
}

TEST_F(DecouverteAvahi, RedemarrageDuDemon) {
    Evenements evenements;
    NavigateurBonjour navigateur(type, "local", evenements.recepteur());
    auto bureau = avahiPublish({"Bureau", type, "7000", "deviceid=AA:BB"});
    ASSERT_TRUE(evenements.jusquauxResultats([](const auto& s) { return service(s, "Bureau"); }));

    ASSERT_TRUE(avahi->arreteDemon());
    ASSERT_TRUE(evenements.jusqua(estPanne));
    ASSERT_TRUE(avahi->demarreDemon());
    ASSERT_TRUE(evenements.jusqua(estPret));
    // avahi-publish exits with the daemon: records published again show that browsing follows the new
    // daemon. (Services that the new daemon reports at once are kept without a gap: see EnsembleServices.)
    auto bureauDeNouveau = avahiPublish({"Bureau", type, "7000", "deviceid=AA:BB"});
    auto grenier = avahiPublish({"Grenier", type, "7001"});
    ASSERT_TRUE(evenements.jusquauxResultats([](const auto& s) { return service(s, "Bureau") && service(s, "Grenier"); }));
}

TEST_F(DecouverteAvahi, ResolutionEnIPv4) {
    auto salon = avahiPublish({"Chambre", type, "7000"});
    // The host is announced with no address record: it never resolves.
    auto fantome = avahiPublish({"-H", "fantome.local", "Fantome", type, "7002"});
    Evenements evenements;
    NavigateurBonjour navigateur(type, "local", evenements.recepteur());
    ASSERT_TRUE(evenements.jusquauxResultats([](const auto& s) { return service(s, "Chambre") && service(s, "Fantome"); }));

    asio::io_context io;
    std::optional<AdresseEnceinte> adresse;
    std::optional<AdresseEnceinte> introuvable{AdresseEnceinte{}};
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        // Named: gcc 12 destroys a temporary of a co_await expression twice.
        PointBonjour chambre{"Chambre", type, "local"};
        PointBonjour fantome{"Fantome", type, "local"};
        adresse = co_await DecouverteResolution::resous(chambre, 3s);
        introuvable = co_await DecouverteResolution::resous(fantome, 3s);
    }());
    EXPECT_EQ(adresse, (AdresseEnceinte{"127.0.0.1", 7000}));
    EXPECT_EQ(introuvable, std::nullopt);
}

// A resolution still under way when its caller's executor is torn down (a program quitting): the waiting
// task, which held the resolution and the last reference to the client, goes with the executor, and the
// client's thread ends, whichever thread lets the client go (on the Avahi thread, neither the resolution may
// take Avahi's lock nor the client stop that thread).
TEST_F(DecouverteAvahi, UneResolutionFinieSurLeFilAvahiLeLaisseFinir) {
    // The pool that the client may go on exists before the threads are counted.
    Auralin::reserveDe(Auralin::FileGlobale::utilitaire);
    const auto avant = AuralinTests::filsDuProcessus();
    Evenements evenements;
    std::optional<NavigateurBonjour> navigateur(std::in_place, type, "local", evenements.recepteur());
    ASSERT_TRUE(evenements.jusqua(estPret));
    const auto filAvahi = AuralinTests::filsNesDepuis(avant);
    ASSERT_EQ(filAvahi.size(), 1U);

    AuralinTests::ContexteDemonte contexte;
    Auralin::lance(contexte.get_executor(), []() -> asio::awaitable<void> {
        const PointBonjour personne{"Personne", type, "local"};
        auto resolution = DecouverteResolution::resous(personne, 60s);
        co_await std::move(resolution);
    });
    contexte.poll();
    // The resolution now holds the client alone.
    navigateur.reset();
    contexte.demonte();
    // Without its daemon the client would end the resolution, on its thread.
    ASSERT_TRUE(avahi->arreteDemon());
    EXPECT_TRUE(AuralinTests::filFini(filAvahi[0])) << "le fil Avahi ne finit pas";
    ASSERT_TRUE(avahi->demarreDemon());
}

} // namespace
