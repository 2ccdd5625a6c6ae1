#include "airplay/Groupe/EnvoiAirPlay.hpp"

#include "tests/airplay/Decouverte/FauxBonjour.hpp"
#include "tests/airplay/Groupe/DossierTemporaire.hpp"
#include "tests/airplay/Groupe/MoteurFactice.hpp"
#include "tests/commun/Boucle.hpp"

#include "fondation/Sommeil.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <variant>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

IdentifiantEnceinte id(const std::string& texte) { return IdentifiantEnceinte(texte); }

DecouverteEnceinte trouvee(const std::string& nom, std::vector<std::string> membres = {}) {
    auto enceinte = enceinteNommee(nom);
    for (const auto& membre : membres)
        enceinte.membres.push_back(id(membre));
    return DecouverteEnceinte{.enceinte = std::move(enceinte), .appareils = {}, .chefDesigne = true};
}

// One scripted search: after `apres` on the virtual clock, the speaker or the error.
struct Reponse {
    Auralin::Duree apres;
    std::variant<DecouverteEnceinte, ErreurAirPlay> issue;
};

// The facade on virtual time, over scripted searches and fake outputs (one per speaker, named after it), with
// its remembered groups in a folder of the test's own.
struct Facade {
    TempsVirtuel temps;
    Tests::DossierTemporaire dossier;
    std::filesystem::path fichier = dossier.chemin() / "auralin" / "dernieres-enceintes.json";
    Appels appels;
    // By the raw id searched; an id without a script is not found when the search's deadline passes.
    std::map<std::string, Reponse> reponses;
    std::vector<std::string> cherchees;
    std::vector<std::string> annulees;
    // What discovery sees.
    Auralin::Flux<std::vector<DecouverteEnceinte>> vues{std::vector<DecouverteEnceinte>{}};
    Auralin::Flux<std::vector<std::string>> airPlay1Seul{std::vector<std::string>{}};
    // When the last outputs were built, right after the search.
    std::optional<Auralin::Instant> sortiesFaites;
    std::unique_ptr<EnvoiAirPlay> envoi = cree();

    ~Facade() {
        envoi.reset();
        temps.avance(1s);
    }

    std::unique_ptr<EnvoiAirPlay> cree() {
        EnvoiAirPlayServices services;
        services.enceintes = [this] { return vues.abonne(); };
        services.recepteursAirPlay1Seul = [this] { return airPlay1Seul.abonne(); };
        services.cherche = [this](DecouverteCritere critere, Auralin::Duree delai, bool relire) {
            return cherche(std::move(critere), delai, relire);
        };
        services.sorties = [this](const DecouverteEnceinte& enceinte, AudioEncodage, const RaopReglages&) {
            sortiesFaites = temps.maintenant();
            return GroupeMoteur::Sorties{std::make_shared<SortieFactice>(enceinte.enceinte.nom, appels)};
        };
        return std::make_unique<EnvoiAirPlay>(temps.executeur(), std::move(services), AudioEncodage::pcm, fichier);
    }

    // A new facade over the same file, the old one gone first: one group clock at a time.
    void remplace() {
        envoi.reset();
        temps.avance(1s);
        envoi = cree();
    }

    asio::awaitable<DecouverteEnceinte> cherche(DecouverteCritere critere, Auralin::Duree delai, bool relire) {
        EXPECT_EQ(delai, EnvoiAirPlay::delaiRecherche);
        EXPECT_TRUE(relire);
        const auto texte = critere.texte();
        cherchees.push_back(texte);
        const auto script = reponses.find(texte);
        const Reponse reponse =
            script == reponses.end() ? Reponse{delai, ErreurAirPlay::introuvable()} : script->second;
        if (!co_await Auralin::dors(reponse.apres)) {
            annulees.push_back(texte);
            throw ErreurAirPlay::annulee();
        }
        if (const auto* erreur = std::get_if<ErreurAirPlay>(&reponse.issue)) throw *erreur;
        co_return std::get<DecouverteEnceinte>(reponse.issue);
    }

    // Lights `enceinte` and gives its error, none when it lit.
    std::optional<ErreurAirPlay> allume(const std::string& enceinte) {
        std::optional<ErreurAirPlay> echec;
        temps.execute([](EnvoiAirPlay& e, std::string i, std::optional<ErreurAirPlay>& fin) -> asio::awaitable<void> {
            try {
                co_await e.allume(id(i));
            } catch (const ErreurAirPlay& erreur) {
                fin = erreur;
            }
        }(*envoi, enceinte, echec));
        return echec;
    }

    void eteins(const std::string& enceinte) { temps.execute(envoi->eteins(id(enceinte))); }

    std::vector<IdentifiantEnceinte> dernieres() {
        std::vector<IdentifiantEnceinte> ids;
        temps.execute([](EnvoiAirPlay& e, std::vector<IdentifiantEnceinte>& fin) -> asio::awaitable<void> {
            fin = co_await e.dernieresEnceintesAllumees();
        }(*envoi, ids));
        return ids;
    }

    std::optional<std::string> memoire() const { return Tests::contenu(fichier); }
};

// Who answers first, and which failure wins when nobody does.
TEST(EnvoiAirPlay, RechercheParLIdEtParLesMembresRetenus) {
    struct Cas {
        const char* nom;
        std::vector<std::string> membres; // remembered for "S"
        std::map<std::string, Reponse> reponses;
        std::optional<ErreurAirPlay> erreur; // none: lit
        Auralin::Duree fin;                   // when the lighting ended
        std::vector<std::string> cherchees;
        std::vector<std::string> annulees;
        std::string retenue; // the file's entry for "S" after the lighting
    };
    const auto introuvable = ErreurAirPlay::introuvable();
    const std::vector<Cas> table{
        {"sans membres, une seule recherche", {}, {{"S", {1s, trouvee("S", {"G", "D"})}}}, std::nullopt, 1s,
         {"S"}, {}, R"({"id":"S","membres":["G","D"]})"},
        {"le second membre répond le premier, les autres sont annulées",
         {"M1", "M2"},
         {{"S", {5s, trouvee("S")}}, {"M1", {3s, trouvee("P")}}, {"M2", {2s, trouvee("P", {"M1", "M2"})}}},
         std::nullopt, 2s, {"S", "M1", "M2"}, {"S", "M1"}, R"({"id":"S","membres":["M1","M2","P"]})"},
        {"un échec n'arrête pas les autres recherches",
         {"M1"},
         {{"S", {1s, ErreurAirPlay::delaiDepasse()}}, {"M1", {2s, trouvee("S", {"M1"})}}},
         std::nullopt, 2s, {"S", "M1"}, {}, R"({"id":"S","membres":["M1"]})"},
        {"le membre égal à l'enceinte n'est pas cherché, un membre en double l'est deux fois",
         {"S", "M1", "M1"}, {}, introuvable, 10s, {"S", "M1", "M1"}, {}, ""},
        {"tout introuvable", {"M1"}, {}, introuvable, 10s, {"S", "M1"}, {}, ""},
        {"délai dépassé l'emporte sur introuvable",
         {"M1", "M2"},
         {{"S", {1s, introuvable}}, {"M1", {2s, ErreurAirPlay::delaiDepasse()}}, {"M2", {3s, introuvable}}},
         ErreurAirPlay::delaiDepasse(), 3s, {"S", "M1", "M2"}, {}, ""},
        {"le dernier échec parlant l'emporte",
         {"M1", "M2"},
         {{"S", {1s, ErreurAirPlay::occupee()}}, {"M1", {2s, ErreurAirPlay::accesRefuse()}},
          {"M2", {3s, ErreurAirPlay::annulee()}}},
         ErreurAirPlay::accesRefuse(), 3s, {"S", "M1", "M2"}, {}, ""},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.nom);
        Facade banc;
        if (!c.membres.empty()) {
            std::string liste;
            for (const auto& m : c.membres)
                liste += (liste.empty() ? "\"" : ",\"") + m + "\"";
            std::filesystem::create_directories(banc.fichier.parent_path());
            std::ofstream(banc.fichier) << R"({"version":1,"enceintes":[{"id":"S","membres":[)" + liste + "]}]}";
            banc.remplace(); // reads the file at creation
        }
        banc.reponses = c.reponses;
        const auto debut = banc.temps.maintenant();
        const auto erreur = banc.allume("S");
        // The file is written on a thread of its own, in real time: the search ends where the outputs are built.
        EXPECT_EQ(banc.sortiesFaites.value_or(banc.temps.maintenant()) - debut, c.fin);
        EXPECT_EQ(erreur, c.erreur);
        EXPECT_EQ(banc.cherchees, c.cherchees);
        EXPECT_EQ(banc.annulees, c.annulees);
        const auto memoire = banc.memoire().value_or("");
        if (c.erreur) {
            EXPECT_EQ(banc.appels, Appels{});
            EXPECT_EQ(memoire.find(R"("id":"S","membres":["M1","M2","P"])"), std::string::npos);
        } else {
            EXPECT_NE(memoire.find(c.retenue), std::string::npos) << memoire;
        }
    }
}

TEST(EnvoiAirPlay, AllumageEtExtinctionTiennentLaMemoireAJour) {
    Facade banc;
    banc.reponses = {{"S", {1s, trouvee("S")}}, {"C", {1s, trouvee("C")}}};
    EXPECT_FALSE(banc.allume("S"));
    EXPECT_FALSE(banc.allume("C"));
    EXPECT_EQ(banc.dernieres(), (std::vector{id("S"), id("C")}));

    // Already lit and healthy: nothing searched, nothing opened, the file left as it is.
    std::filesystem::remove(banc.fichier);
    EXPECT_FALSE(banc.allume("S"));
    EXPECT_EQ(banc.cherchees, (std::vector<std::string>{"S", "C"}));
    EXPECT_EQ(banc.appels, (Appels{"ouvre S", "ouvre C"}));
    EXPECT_FALSE(banc.memoire());

    // Turning off an unknown speaker writes nothing; turning off a remembered one forgets it.
    banc.eteins("X");
    EXPECT_FALSE(banc.memoire());
    banc.eteins("C");
    EXPECT_EQ(banc.memoire(), R"({"version":1,"enceintes":[{"id":"S","membres":[]}]})");

    // A stop turns everything off but keeps the record, also for the next run.
    banc.temps.execute(banc.envoi->arrete());
    EXPECT_EQ(banc.appels, (Appels{"ouvre S", "ouvre C", "ferme C", "ferme S"}));
    EXPECT_EQ(banc.dernieres(), std::vector{id("S")});
    banc.remplace();
    EXPECT_EQ(banc.dernieres(), std::vector{id("S")});
}

TEST(EnvoiAirPlay, EteinteAuMomentOuElleSAllumeNiAllumeeNiRetenue) {
    Facade banc;
    banc.reponses = {{"S", {1s, trouvee("S")}}};
    // Turns the speaker off as soon as it is published lit, while the facade is remembering it.
    auto eteintADesLAllumage = Auralin::lance(banc.temps.executeur(), [](EnvoiAirPlay& e) -> asio::awaitable<void> {
        auto etats = e.etatsEnceintes();
        while (auto instantane = co_await etats.prochain()) {
            if (const auto trouve = instantane->find(id("S"));
                trouve != instantane->end() && trouve->second.cas() == EtatEnceinte::Cas::allumee) {
                co_await e.eteins(id("S"));
                co_return;
            }
        }
    }(*banc.envoi));
    banc.allume("S");
    banc.temps.execute([](Auralin::Tache<> t) -> asio::awaitable<void> { co_await t.resultat(); }(eteintADesLAllumage));
    EXPECT_EQ(banc.dernieres(), std::vector<IdentifiantEnceinte>{});
    EXPECT_EQ(banc.appels, (Appels{"ouvre S", "ferme S"}));
}

// Each list of grouped speakers as the list of their descriptions, a list equal to the last one skipped.
TEST(EnvoiAirPlay, EnceintesVuesSansRepetition) {
    Facade banc;
    std::vector<std::vector<std::string>> recues;
    auto lecteur = Auralin::lance(banc.temps.executeur(), [](EnvoiAirPlay& e, std::vector<std::vector<std::string>>& recues) -> asio::awaitable<void> {
        auto vues = e.enceintesVues();
        while (auto liste = co_await vues.prochain()) {
            std::vector<std::string> noms;
            for (const auto& enceinte : *liste)
                noms.push_back(enceinte.nom);
            recues.push_back(std::move(noms));
        }
    }(*banc.envoi, recues));
    banc.temps.avance(1ms);
    auto salon = trouvee("salon");
    auto memeSalon = salon; // another grouping of the same speaker: the same description
    memeSalon.chefDesigne = false;
    for (const auto& liste : {std::vector{salon}, std::vector{memeSalon}, std::vector{salon, trouvee("cuisine")}}) {
        banc.vues.publie(liste);
        banc.temps.avance(1ms);
    }
    EXPECT_FALSE(lecteur.estFinie());
    banc.vues.termine(); // the end of discovery's stream ends the reader's
    banc.temps.avance(1ms);
    EXPECT_TRUE(lecteur.estFinie());
    EXPECT_EQ(recues, (std::vector<std::vector<std::string>>{{}, {"salon"}, {"salon", "cuisine"}}));
}

// Releasing the facade stops the engine in the background, as a stop does: the speaker goes off, its record stays.
TEST(EnvoiAirPlay, LibererLaFacadeEteintSansOublier) {
    Facade banc;
    banc.reponses = {{"S", {1s, trouvee("S")}}};
    EXPECT_FALSE(banc.allume("S"));
    banc.envoi.reset();
    banc.temps.avance(1s);
    EXPECT_EQ(banc.appels, (Appels{"ouvre S", "ferme S"}));
    banc.envoi = banc.cree();
    EXPECT_EQ(banc.dernieres(), std::vector{id("S")});
}

// Releasing the facade ends discovery's own work too, though a subscriber still holds the speakers' stream
// (as the application's state does while it quits): the next read of a device whose /info failed, due 10 s
// later, is cancelled, and nothing is left waiting on the executor, which can then end at once.
TEST(EnvoiAirPlay, LibererLaFacadeNeLaisseRienEnAttente) {
    TempsVirtuel temps;
    Tests::DossierTemporaire dossier;
    FauxBonjour faux;
    faux.adresses.emplace("Salon", AdresseEnceinte{"192.168.1.20", 5000});
    faux.lectures.emplace("Salon", DecouverteLecture::muette(ErreurAirPlay::reponseInattendue(400, "GET")));
    auto sansSorties = [](const DecouverteEnceinte&, AudioEncodage, const RaopReglages&) {
        return GroupeMoteur::Sorties{};
    };
    auto envoi = std::make_unique<EnvoiAirPlay>(
        temps.executeur(),
        EnvoiAirPlayServices::depuis(Decouverte::cree(temps.executeur(), faux.services()), sansSorties),
        AudioEncodage::pcm, dossier.chemin() / "dernieres-enceintes.json");
    auto vues = envoi->enceintesVues();
    temps.avance(0s);
    faux.annonce("_airplay._tcp", {service("Salon", {{"deviceid", "aa:bb:cc:dd:ee:ff"}})});
    temps.avance(1s);
    ASSERT_EQ(faux.lecturesDemandees["Salon"].size(), 1U);

    envoi.reset();
    // Once what the release started has run, no timer is left.
    temps.avance(0s);
    EXPECT_EQ(temps.executePrets(), Auralin::Instant::max());
    temps.avance(1min);
    EXPECT_EQ(faux.lecturesDemandees["Salon"].size(), 1U);
    { auto fin = std::move(vues); }
    temps.avance(0s);
}

TEST(EnvoiAirPlay, EcritRefuseHorsDeDemarre) {
    Facade banc;
    const std::vector<float> images(2 * 352, 0.5f);
    EXPECT_EQ(banc.envoi->ecrit(images.data(), 352), 0);
    banc.temps.execute(banc.envoi->demarre(FormatEntree{.frequence = 44100, .canaux = 2}));
    EXPECT_EQ(banc.envoi->ecrit(images.data(), 352), 352);
    banc.temps.execute(banc.envoi->arrete());
    EXPECT_EQ(banc.envoi->ecrit(images.data(), 352), 0);
}

} // namespace
