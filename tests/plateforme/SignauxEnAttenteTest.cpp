#include "plateforme/CopieDBus.hpp"
#include "plateforme/SignauxEnAttente.hpp"

#include <gtest/gtest.h>

using AuralinPlateforme::BudgetDBus;
using AuralinPlateforme::BusSession;
using AuralinPlateforme::DictionnaireDBus;
using AuralinPlateforme::SignauxEnAttente;
using AuralinPlateforme::ValeurDBus;

namespace {

ValeurDBus texte(std::string t) { return {"s", std::move(t)}; }
ValeurDBus dictionnaire(DictionnaireDBus entrees) {
    return {"a{sv}", std::make_shared<const DictionnaireDBus>(std::move(entrees))};
}
ValeurDBus textes(std::vector<std::string> t) { return {"as", std::move(t)}; }

// PropertiesChanged as a player sends it, read at `recu`.
BusSession::Signal proprietes(const std::string& emetteur, DictionnaireDBus changees,
                              std::vector<std::string> invalidees = {}, Auralin::Instant recu = {}) {
    return {emetteur,
            "/org/mpris/MediaPlayer2",
            {texte("org.mpris.MediaPlayer2.Player"), dictionnaire(std::move(changees)),
             textes(std::move(invalidees))},
            recu};
}

Auralin::Instant a(int millisecondes) {
    return Auralin::Instant(std::chrono::milliseconds(millisecondes));
}

std::string statut(const BusSession::Signal& signal) {
    return *signal.valeurs[1].dictionnaire()->at("PlaybackStatus").texte();
}

} // namespace

// What waits is merged per sender, the newest value of each property winning, invalidated names united, the
// first receipt instant kept; another sender keeps its own signal; a delivery is planned only by the first
// signal that finds nothing waiting.
TEST(SignauxEnAttente, fusionneParEmetteurLeNouveauGagnant) {
    SignauxEnAttente enAttente;
    EXPECT_TRUE(enAttente.ajoute(
        proprietes(":1.1", {{"PlaybackStatus", texte("Playing")}, {"Volume", texte("1")}}, {}, a(10)), 10));
    EXPECT_FALSE(enAttente.ajoute(proprietes(":1.2", {{"PlaybackStatus", texte("Stopped")}}, {}, a(20)), 10));
    EXPECT_FALSE(
        enAttente.ajoute(proprietes(":1.1", {{"PlaybackStatus", texte("Paused")}}, {"Metadata"}, a(30)), 10));
    EXPECT_FALSE(enAttente.ajoute(proprietes(":1.1", {}, {"Position", "Metadata"}, a(40)), 10));

    const auto signaux = enAttente.prends();
    ASSERT_EQ(signaux.size(), 2U);
    EXPECT_EQ(signaux[0].emetteur, ":1.1");
    EXPECT_EQ(statut(signaux[0]), "Paused");
    EXPECT_EQ(*signaux[0].valeurs[1].dictionnaire()->at("Volume").texte(), "1");
    EXPECT_EQ(std::get<std::vector<std::string>>(signaux[0].valeurs[2].contenu),
              (std::vector<std::string>{"Position", "Metadata"}));
    EXPECT_EQ(signaux[0].recu, a(10));
    EXPECT_EQ(statut(signaux[1]), "Stopped");
    EXPECT_EQ(signaux[1].recu, a(20));

    EXPECT_TRUE(enAttente.prends().empty());
    EXPECT_TRUE(enAttente.ajoute(proprietes(":1.1", {{"PlaybackStatus", texte("Playing")}}), 10));
}

// A sender that merges ever new keys cannot grow what waits past a message's budget: its newest signal then
// stands alone, waiting since the first.
TEST(SignauxEnAttente, uneFusionTropGrandeGardeLeDernierSeul) {
    SignauxEnAttente enAttente;
    enAttente.ajoute(proprietes(":1.1", {{"a", texte("1")}}, {}, a(10)), BudgetDBus::tailleMax / 2);
    enAttente.ajoute(proprietes(":1.1", {{"b", texte("2")}}, {}, a(20)), BudgetDBus::tailleMax / 2);
    enAttente.ajoute(proprietes(":1.1", {{"PlaybackStatus", texte("Paused")}}, {}, a(30)), 10);
    const auto signaux = enAttente.prends();
    ASSERT_EQ(signaux.size(), 1U);
    EXPECT_EQ(signaux[0].valeurs[1].dictionnaire()->size(), 1U);
    EXPECT_EQ(statut(signaux[0]), "Paused");
    EXPECT_EQ(signaux[0].recu, a(10));
}
