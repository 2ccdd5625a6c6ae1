// Lightings and turnings off call the memory from many tasks on several threads at once: whatever order their
// writes run in, the file must end with the list as it stands after the last change (a restart would
// otherwise turn on a room the user turned off).

#include "airplay/Groupe/GroupeMemoire.hpp"

#include "tests/airplay/Groupe/DossierTemporaire.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace AuralinAirPlay;
using AuralinAirPlay::Tests::contenu;

namespace {

// The file that the list in memory should be, written here by hand.
std::string attendu(const GroupeMemoire& memoire) {
    std::string texte = R"({"version":1,"enceintes":[)";
    const auto ids = memoire.identifiants();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        texte += (i ? R"(,{"id":")" : R"({"id":")") + ids[i].valeurBrute() + R"(","membres":[)";
        const auto membres = memoire.membres(ids[i]);
        for (std::size_t j = 0; j < membres.size(); ++j)
            texte += (j ? ",\"" : "\"") + membres[j].valeurBrute() + "\"";
        texte += "]}";
    }
    return texte + "]}";
}

class GroupeMemoireConcurrence : public testing::Test {
protected:
    Tests::DossierTemporaire etat;
    std::filesystem::path fichier = etat.chemin() / "auralin" / "dernieres-enceintes.json";
    asio::io_context io;
    GroupeMemoire memoire{fichier};
};

TEST_F(GroupeMemoireConcurrence, unOublieDemandeApresUnRetiensGagneQuelQueSoitLOrdreDesEcritures) {
    asio::co_spawn(io, memoire.retiens(IdentifiantEnceinte("S"), {IdentifiantEnceinte("s1")}), asio::detached);
    asio::co_spawn(io, memoire.oublie(IdentifiantEnceinte("S")), asio::detached);
    io.run();
    EXPECT_EQ(contenu(fichier), R"({"version":1,"enceintes":[]})");
}

TEST_F(GroupeMemoireConcurrence, desRetiensEtOublieSurPlusieursFilsLaissentLaDerniereListeSurLeDisque) {
    std::mt19937 hasard(7);
    for (int i = 0; i < 400; ++i) {
        const IdentifiantEnceinte enceinte("E" + std::to_string(hasard() % 6));
        if (hasard() % 3 == 0)
            asio::co_spawn(io, memoire.oublie(enceinte), asio::detached);
        else
            asio::co_spawn(io, memoire.retiens(enceinte, {IdentifiantEnceinte("m" + std::to_string(i))}),
                           asio::detached);
    }
    {
        std::vector<std::jthread> fils;
        for (int i = 0; i < 4; ++i)
            fils.emplace_back([this] { io.run(); });
    }
    EXPECT_EQ(contenu(fichier), attendu(memoire));
    EXPECT_EQ(GroupeMemoire(fichier).identifiants(), memoire.identifiants());
}

} // namespace
