// A player's MPRIS properties as any program on the session bus may send them: real D-Bus values of any type
// and size under the keys players use, copied out of their message by the bus layer within its budget,
// merged as waiting signals are, then read as the tracker reads them into an `InfoLecteur`. Never a crash; a
// refused message is refused whole; what is read keeps the notification's rules.

#include "airplay/Commun/Utf8.hpp"
#include "app/EnEcoute/InfoLecteur.hpp"
#include "app/EnEcoute/ProprietesMpris.hpp"
#include "plateforme/CopieDBus.hpp"
#include "plateforme/SignauxEnAttente.hpp"
#include "tests/fuzz/LecteurFuzz.hpp"

#include <sdbus-c++/Error.h>
#include <sdbus-c++/Types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace Auralin;
using namespace AuralinPlateforme;

namespace {

using Lecteur = AuralinFuzz::LecteurFuzz;

// Mostly short texts; now and then one past the bus layer's budget, made of repeats, as a hostile player's
// 10 MB title.
// The bus delivers only well-formed UTF-8 without NUL (and sdbus refuses to build anything else): other bytes
// read as "?".
std::string texte(Lecteur& lecteur) {
    if (lecteur.octet() == 255) return std::string(BudgetDBus::tailleMax + lecteur.octet(), 'x');
    std::string brut = lecteur.texte(32);
    if (!AuralinAirPlay::Utf8::valide(brut) || brut.find('\0') != std::string::npos)
        for (char& octet : brut)
            if (octet == '\0' || static_cast<unsigned char>(octet) >= 0x80) octet = '?';
    return brut;
}

// The keys players use, so that the fuzzer reaches the readers quickly; now and then any other.
std::string cle(Lecteur& lecteur) {
    static const std::array<const char*, 12> connues{
        "PlaybackStatus", "Metadata",      "CanControl",   "CanPause",      "xesam:title",  "xesam:artist",
        "xesam:album",    "mpris:trackid", "mpris:artUrl", "mpris:length", "CanGoNext", "Volume"};
    const auto choix = lecteur.octet();
    return choix < 230 ? connues[choix % connues.size()] : texte(lecteur);
}

sdbus::Variant variante(Lecteur& lecteur, int profondeur) {
    switch (lecteur.octet() % 11) {
    case 0:
        return sdbus::Variant(texte(lecteur));
    case 1:
        return sdbus::Variant(sdbus::ObjectPath("/" + std::to_string(lecteur.entier() % 1000)));
    case 2:
        return sdbus::Variant(static_cast<std::int64_t>(lecteur.entier()));
    case 3:
        return sdbus::Variant(static_cast<std::uint32_t>(lecteur.entier()));
    case 4:
        return sdbus::Variant(static_cast<double>(static_cast<std::int64_t>(lecteur.entier())) / 7.0);
    case 5:
        return sdbus::Variant((lecteur.octet() & 1) != 0);
    case 6: {
        const auto t = texte(lecteur);
        return sdbus::Variant(std::vector<std::uint8_t>(t.begin(), t.end()));
    }
    case 7: {
        std::vector<std::string> textes;
        for (int i = lecteur.octet() % 4; i > 0; --i)
            textes.push_back(texte(lecteur));
        return sdbus::Variant(textes);
    }
    case 8:
        return sdbus::Variant(static_cast<std::int16_t>(lecteur.entier()));
    default: {
        // A dictionary, as Metadata, and deeper than the layer copies.
        std::map<std::string, sdbus::Variant> entrees;
        if (profondeur < 3)
            for (int i = lecteur.octet() % 6; i > 0 && !lecteur.fini(); --i)
                entrees.insert_or_assign(cle(lecteur), variante(lecteur, profondeur + 1));
        return sdbus::Variant(entrees);
    }
    }
}

// One PropertiesChanged's changed properties, as the bus layer gives them; none when it refuses them.
std::optional<BusSession::Signal> signal(Lecteur& lecteur) {
    std::map<std::string, sdbus::Variant> entrees;
    for (int i = lecteur.octet() % 8; i > 0 && !lecteur.fini(); --i)
        entrees.insert_or_assign(cle(lecteur), variante(lecteur, 0));
    BudgetDBus budget;
    try {
        auto copie = copieDictionnaire(entrees, budget);
        return BusSession::Signal{":1.1", "/org/mpris/MediaPlayer2",
                                  {ValeurDBus{"a{sv}", std::move(copie)}, ValeurDBus{"as", std::vector<std::string>{}}}};
    } catch (const sdbus::Error& erreur) {
        if (erreur.getName() != ErreursDBus::tropVolumineux) __builtin_trap();
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    Lecteur lecteur(donnees, taille);
    SignauxEnAttente enAttente;
    std::size_t recus = 0;
    while (!lecteur.fini())
        if (auto recu = signal(lecteur)) enAttente.ajoute(std::move(*recu), 1 + recus++);
    const auto signaux = enAttente.prends();
    // One sender, one path: merged into one.
    if (signaux.size() != (recus > 0 ? 1u : 0u)) __builtin_trap();
    if (signaux.empty()) return 0;
    const auto* proprietes = signaux.front().valeurs.front().dictionnaire();
    if (!proprietes) __builtin_trap();
    const auto notification = ProprietesMpris(*proprietes).commeNotification();
    const InfoLecteur info(AppEnEcoute::spotify, &notification);
    if (info.lecture && !info.aParle) __builtin_trap();
    for (const auto* texte : {&info.titre, &info.artiste, &info.album, &info.identifiant})
        if (*texte && (*texte)->empty()) __builtin_trap();
    return 0;
}
