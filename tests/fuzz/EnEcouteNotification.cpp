// A player's notification as any other program may send it: any keys, any value types, any texts give an
// `InfoLecteur` whose fields keep their rules, never a crash.

#include "app/EnEcoute/InfoLecteur.hpp"
#include "tests/fuzz/LecteurFuzz.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace Auralin;
using AuralinPlateforme::DictionnaireDBus;
using AuralinPlateforme::ValeurDBus;

namespace {

using Lecteur = AuralinFuzz::LecteurFuzz;

ValeurDBus valeur(Lecteur& lecteur) {
    switch (lecteur.octet() % 9) {
    case 0:
        return {"s", lecteur.texte()};
    case 1:
        return {"o", lecteur.texte()};
    case 2:
        return {"x", static_cast<std::int64_t>(lecteur.entier())};
    case 3:
        return {"t", lecteur.entier()};
    case 4: {
        const auto bits = lecteur.entier();
        double reel = 0;
        std::memcpy(&reel, &bits, sizeof reel);
        return {"d", reel};
    }
    case 5:
        return {"b", (lecteur.octet() & 1) != 0};
    case 6: {
        const auto t = lecteur.texte();
        return {"ay", std::vector<std::uint8_t>(t.begin(), t.end())};
    }
    case 7:
        return {"as", std::vector<std::string>{lecteur.texte(), lecteur.texte()}};
    default:
        // A signature that does not say what its content is.
        return {lecteur.texte(), lecteur.texte()};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    static const std::array<const char*, 6> cles{"Player State", "Name", "Artist", "Album", "Track ID", "PersistentID"};
    Lecteur lecteur(donnees, taille);
    DictionnaireDBus infos;
    while (!lecteur.fini()) {
        const auto choix = lecteur.octet();
        auto cle = choix < 200 ? std::string(cles[choix % cles.size()]) : lecteur.texte();
        infos.insert_or_assign(std::move(cle), valeur(lecteur));
    }
    const InfoLecteur info(AppEnEcoute::spotify, &infos);
    if (info.lecture && !info.aParle) __builtin_trap();
    for (const auto* texte : {&info.titre, &info.artiste, &info.album, &info.identifiant})
        if (*texte && (*texte)->empty()) __builtin_trap();
    // The shape names every entry, and only entries.
    if (info.format.empty() != infos.empty()) __builtin_trap();
    return 0;
}
