/*
 * Exercises the functions that turn outputs' reports and the pump's state into snapshots for a
 * reader. Fake outputs hand back a report fixed in advance, so the expected sums follow from the
 * numbers given to the helper that builds it. The speaker and report snapshots are coroutines, run
 * to completion on a local io_context before their results are checked. The pump snapshot is a
 * plain call that combines stored counters, an optional live pump and the ring, and is checked in
 * turn before a start, while sending and after a stop.
 */
#include "airplay/Groupe/GroupeReleves.hpp"

#include "tests/commun/Boucle.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

// An output that only answers its report.
class SortieBilan final : public GroupeSortie {
public:
    explicit SortieBilan(GroupeBilanSortie bilan) : bilan_(std::move(bilan)) {}

    const IdentifiantEnceinte& id() const noexcept override { return id_; }
    const std::string& nom() const noexcept override { return bilan_.nom; }
    AudioEncodage encodage() const noexcept override { return AudioEncodage::pcm; }
    bool piloteVolume() const noexcept override { return true; }
    asio::awaitable<void> ouvre(GroupeContexteSortie) override { co_return; }
    void recois(const AudioBloc&) noexcept override {}
    asio::awaitable<void> vide() override { co_return; }
    asio::awaitable<void> reprend() override { co_return; }
    asio::awaitable<void> regleVolume(double) override { co_return; }
    asio::awaitable<void> ferme() override { co_return; }
    GroupeFluxEtats::Abonnement etats() override { return etats_.abonne(); }
    asio::awaitable<GroupeBilanSortie> bilan() override { co_return bilan_; }

private:
    IdentifiantEnceinte id_{"AA"};
    GroupeBilanSortie bilan_;
    GroupeFluxEtats etats_;
};

// Gives every counter its own offset from base, so a sum taken from the wrong field shows up as a
// wrong number. For two devices with bases 100 and 1000, the field at offset k must total 1100 +
// 2k.
GroupeBilanSortie bilan(std::string nom, std::int64_t base, std::optional<Auralin::Instant> demande) {
    GroupeBilanSortie b(std::move(nom), "127.0.0.1", GroupeRole::seule, GroupeEtatSortie::lecture(), {}, true);
    b.paquets = base;
    b.paquetsSilence = base + 1;
    b.blocsEnRetard = base + 2;
    b.blocsIgnores = base + 3;
    b.paquetsNonPartis = base + 4;
    b.erreursEnvoi = base + 5;
    b.demandesDeTemps = base + 6;
    b.derniereDemandeDeTemps = demande;
    b.demandesRetransmission = base + 7;
    b.paquetsRenvoyes = base + 8;
    b.paquetsAbsents = base + 9;
    b.maintiensEnEchec = base + 10;
    return b;
}

std::shared_ptr<GroupeSortie> sortie(GroupeBilanSortie b) { return std::make_shared<SortieBilan>(std::move(b)); }

TEST(GroupeReleves, CompteursParEnceinte) {
    asio::io_context io;
    const auto maintenant = Auralin::HorlogeContinue::now();
    const IdentifiantEnceinte paire("PAIRE"), sansDemande("SANS"), connexion("CONNEXION");
    // Three situations side by side: two devices that both asked for the time, two of which one
    // never asked, and a speaker with no output at all.
    GroupeMembresReleves membres{
        {paire, {sortie(bilan("gauche", 100, maintenant - 10s)), sortie(bilan("droite", 1000, maintenant - 30s))}},
        {sansDemande, {sortie(bilan("a", 0, maintenant - 1s)), sortie(bilan("b", 0, std::nullopt))}},
        {connexion, {}},
    };
    std::unordered_map<IdentifiantEnceinte, GroupeCompteursEnceinte> compteurs;
    // The coroutine reads its captures through the lambda object, a temporary that lives until the
    // end of this full statement. The wait for the result therefore has to stay inside the same
    // expression.
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> { compteurs = co_await releveCompteursEnceintes(membres); }());

    ASSERT_EQ(compteurs.size(), 3U);
    const auto& p = compteurs.at(paire);
    EXPECT_EQ(p.appareils, 2);
    EXPECT_EQ(p.paquetsEnvoyes, 1100);
    // 101 + 1001: the offset is counted once per device, which is why each expected value below
    // rises by 2.
    EXPECT_EQ(p.paquetsDeSilence, 1102);
    EXPECT_EQ(p.blocsEnRetard, 1104);
    EXPECT_EQ(p.blocsIgnores, 1106);
    EXPECT_EQ(p.paquetsNonPartis, 1108);
    EXPECT_EQ(p.erreursEnvoi, 1110);
    EXPECT_EQ(p.demandesDeTemps, 1112);
    EXPECT_EQ(p.demandesDeRetransmission, 1114);
    EXPECT_EQ(p.retransmissionsServies, 1116);
    EXPECT_EQ(p.paquetsAbsents, 1118);
    EXPECT_EQ(p.maintiensEnEchec, 1120);
    // The device that asked least recently decides; the ages are read after the snapshot, so a little more.
    ASSERT_TRUE(p.ageDerniereDemandeDeTemps);
    EXPECT_GE(*p.ageDerniereDemandeDeTemps, 30s);
    // The upper bound leaves just under a second between taking maintenant and reading the ages; a
    // slower run would fail here.
    EXPECT_LT(*p.ageDerniereDemandeDeTemps, 31s);

    EXPECT_EQ(compteurs.at(sansDemande).appareils, 2);
    EXPECT_EQ(compteurs.at(sansDemande).ageDerniereDemandeDeTemps, std::nullopt)
        << "one device never asked: no age, although the other has one";
    // A speaker without outputs still has its entry, equal to fresh counters; were it left out,
    // at() would throw.
    EXPECT_EQ(compteurs.at(connexion), GroupeCompteursEnceinte());
}

TEST(GroupeReleves, TauxDeReemissionEtEgaliteSurLaPresenceDeLAge) {
    GroupeCompteursEnceinte c;
    // With no packet sent the rate is 0, not the result of a division by zero.
    EXPECT_EQ(c.tauxDeReemission(), 0);
    c.paquetsEnvoyes = 200;
    c.retransmissionsServies = 3;
    // 3 packets served again out of 200 sent.
    EXPECT_DOUBLE_EQ(c.tauxDeReemission(), 0.015);

    GroupeCompteursEnceinte avecAge = c;
    // An age of zero is still an age, so it must not compare equal to a missing one.
    avecAge.ageDerniereDemandeDeTemps = Auralin::Duree::zero();
    EXPECT_NE(c, avecAge);
    // Stricter than the contract of std::hash, which lets unequal values collide: the hash has to
    // take the presence of the age into account.
    EXPECT_NE(std::hash<GroupeCompteursEnceinte>{}(c), std::hash<GroupeCompteursEnceinte>{}(avecAge));
}

TEST(GroupeReleves, LesBilansDesMembresFermesPuisCeuxDesMembresPresents) {
    asio::io_context io;
    std::vector<GroupeBilanSortie> fermes{bilan("ancienne", 0, std::nullopt)};
    GroupeMembresReleves membres{
        {IdentifiantEnceinte("A"), {sortie(bilan("a1", 0, std::nullopt)), sortie(bilan("a2", 0, std::nullopt))}},
        {IdentifiantEnceinte("B"), {sortie(bilan("b1", 0, std::nullopt))}},
    };
    std::vector<std::string> noms;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        const auto bilans = co_await releveBilans(fermes, membres);
        for (const auto& b : bilans)
            noms.push_back(b.nom);
        // With no present member the closed members' reports still come back.
        const GroupeMembresReleves aucun;
        const auto seulsLesFermes = co_await releveBilans(fermes, aucun);
        EXPECT_EQ(seulsLesFermes.size(), 1U);
    }());
    EXPECT_EQ(noms, (std::vector<std::string>{"ancienne", "a1", "a2", "b1"}));
}

TEST(GroupeReleves, CompteursDeLaPompe) {
    GroupeTamponTempsReel tampon;
    GroupeCompteursPompe stockes;
    // Before the first start: nothing, whatever the ring holds.
    tampon.prepare(2);
    // The ring counts frames, not samples: 1000 floats are 500 stereo frames.
    const std::vector<float> bloc(2 * 500, 0.25F);
    ASSERT_EQ(tampon.ecrit(bloc.data(), 500), 500);
    auto releve = releveCompteursPompe(stockes, nullptr, std::nullopt, tampon);
    EXPECT_EQ(releve.format, std::nullopt);
    EXPECT_EQ(releve.imagesEcrites, 0);
    EXPECT_EQ(releve.blocsRemis, 0);
    EXPECT_EQ(releve.depuisDemarre, Auralin::Duree::zero());

    // While sending: the ring's and the pump's live values, and the time since the start.
    stockes.format = FormatEntree::stereo44k;
    // Deliberately different from the 100 frames skipped in the ring below, so the check can tell
    // the stored count from one worked out from the ring.
    stockes.imagesLues = 352;
    auto horloge = std::make_shared<const HorlogeCommune>();
    GroupePompe pompe(horloge, std::make_unique<AudioProducteurBlocs>(FormatEntree::stereo44k, AudioEncodage::pcm, 0));
    // The pump was built with one producer; this second encoding makes the two expected below.
    pompe.ajouteProducteur(AudioEncodage::alac);
    // Skipping takes frames out of those waiting but not out of those written: 500 written, 500 -
    // 100 = 400 waiting.
    tampon.saute(100);
    const auto debut = Auralin::HorlogeContinue::now() - 5s;
    releve = releveCompteursPompe(stockes, &pompe, debut, tampon);
    EXPECT_EQ(releve.imagesEcrites, 500);
    EXPECT_EQ(releve.imagesEnAttente, 400);
    EXPECT_EQ(releve.imagesLues, 352) << "the stored counts stay as they are";
    EXPECT_EQ(releve.producteurs, 2);
    EXPECT_GE(releve.depuisDemarre, 5s);

    // After the stop: the values kept when the pump stopped, the ring's counts as the ring keeps them.
    reportePompe(stockes, &pompe, debut, debut + 7s);
    // The first snapshot also had no pump and no start, and returned nothing. Values come back
    // here because stockes now holds them.
    releve = releveCompteursPompe(stockes, nullptr, std::nullopt, tampon);
    EXPECT_EQ(releve.depuisDemarre, 7s);
    EXPECT_EQ(releve.producteurs, 2);
    EXPECT_EQ(releve.imagesEcrites, 500);
}

} // namespace
