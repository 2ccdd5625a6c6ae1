/*
 * Derives one device's model, capabilities, sending protocol and access requirement from its two
 * TXT records and its optional `info`. Each answer is recomputed on every call, so it follows
 * those fields as soon as they change. Where sources overlap, the AirPlay TXT is tried first, then
 * the RAOP one, then `info`. The feature word feeds the bit tests made through `annonce`, while
 * the RAOP encryption and codec lists feed `raopEnClair`; `acces` weighs both sides, along with
 * passwords and status flags, into a single verdict.
 */
#include "airplay/Decouverte/DecouverteAppareil.hpp"

#include "airplay/Decouverte/DecouverteTXT.hpp"
#include "fondation/CasseASCII.hpp"
#include "fondation/Contient.hpp"
#include "fondation/Hachage.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace AuralinAirPlay {
namespace {

using Auralin::contient;

// An absent key gives nullopt, but a key present with an empty value gives an empty string;
// `nonVide` folds the two cases together.
std::optional<std::string> valeur(const TexteTXT& txt, const std::string& cle) {
    const auto trouvee = txt.find(cle);
    if (trouvee == txt.end()) return std::nullopt;
    return trouvee->second;
}

bool vaut(const TexteTXT& txt, const std::string& cle, std::string_view attendu) {
    const auto trouvee = txt.find(cle);
    return trouvee != txt.end() && trouvee->second == attendu;
}

std::optional<std::string> nonVide(const TexteTXT& txt, const std::string& cle) {
    auto texte = valeur(txt, cle);
    if (texte && texte->empty()) return std::nullopt;
    return texte;
}

// "true" in any letter case; the value comes from the network, so only ASCII letters are folded.
bool vrai(const TexteTXT& txt, const std::string& cle) {
    const auto texte = valeur(txt, cle);
    return texte && Auralin::egauxSansCasseASCII(*texte, "true");
}

// `bit` must lie in 0 to 63, since a wider shift of a 64-bit word is undefined; `annonce` checks
// this first.
bool aBit(std::uint64_t mot, int bit) { return ((mot >> bit) & 1U) != 0; }

// Matched as case-sensitive prefixes: "Mac" covers "MacBookPro" but not "iMac", which needs its
// own entry.
constexpr std::array<std::string_view, 8> prefixesApple{"AudioAccessory", "AppleTV", "AirPort", "Mac",
                                                        "iMac",           "iPhone",  "iPad",    "iPod"};

// RAOP encryption and codec numbers tested.
constexpr std::int64_t sansChiffrement = 0;
constexpr std::int64_t chiffrementRSA = 1;
constexpr std::int64_t echangeAuthSetup = 4;
constexpr std::int64_t codecALAC = 1;

} // namespace

// A "model" key with an empty value still wins over the later sources. The final "inconnu" matches
// no Apple prefix, so a device of unknown model is treated as not Apple.
std::string DecouverteAppareil::modele() const {
    if (auto modele = valeur(txtAirPlay, "model")) return *modele;
    if (auto modele = valeur(txtRaop, "am")) return *modele;
    if (info && info->modele) return *info->modele;
    return "inconnu";
}

std::string DecouverteAppareil::nom() const { return info && info->nom ? *info->nom : nomService; }

// The tests are on presence, not value: a word equal to 0 stops the search. Nullopt means that no
// source gave a word, which `acces` treats differently from 0.
std::optional<std::uint64_t> DecouverteAppareil::featuresAnnoncees() const {
    if (auto mot = DecouverteTXT::features(valeur(txtAirPlay, "features"))) return mot;
    if (auto mot = DecouverteTXT::features(valeur(txtRaop, "ft"))) return mot;
    return info ? info->features : std::nullopt;
}

// Unlike the feature word, a missing value becomes 0 here, so no flag counts as set.
std::uint64_t DecouverteAppareil::statusFlags() const {
    if (auto drapeaux = DecouverteTXT::hexadecimal(valeur(txtAirPlay, "flags"))) return *drapeaux;
    if (auto drapeaux = DecouverteTXT::hexadecimal(valeur(txtRaop, "sf"))) return *drapeaux;
    return info ? info->statusFlags.value_or(0) : 0;
}

// Without a feature word, every bit reads as not announced.
bool DecouverteAppareil::annonce(int bit) const {
    return bit >= 0 && bit <= 63 && aBit(featuresAnnoncees().value_or(0), bit);
}

bool DecouverteAppareil::chefDeGroupe() const { return vaut(txtAirPlay, "igl", "1"); }

std::optional<std::string> DecouverteAppareil::identifiantSynchro() const { return nonVide(txtAirPlay, "tsid"); }

std::optional<std::string> DecouverteAppareil::nomDeGroupe() const { return nonVide(txtAirPlay, "gpn"); }

bool DecouverteAppareil::appairageTransitoire() const {
    return annonce(bitAppairageTransitoire) || annonce(bitAirPlay2Transitoire);
}

// The transient bit alone is enough, so a device showing only that one passes both feature tests
// in `acces`.
bool DecouverteAppareil::airPlay2() const { return annonce(bitAirPlay2) || annonce(bitAirPlay2Transitoire); }

bool DecouverteAppareil::horlogePTP() const { return annonce(bitHorlogePTP) || (info && info->ptpInfo); }

std::optional<double> DecouverteAppareil::volumeInitialDecibels() const {
    return info ? info->volumeInitialDecibels : std::nullopt;
}

DecouverteFormats DecouverteAppareil::formats() const {
    return {info ? info->masqueFormats : std::nullopt, info ? info->formatsEtendus : std::vector<std::int64_t>{},
            DecouverteTXT::entiers(valeur(txtRaop, "cn"))};
}

GenreEnceinte DecouverteAppareil::genreSeul() const {
    const auto modele = this->modele();
    if (modele.starts_with("AudioAccessory")) return GenreEnceinte::homePod;
    if (modele.starts_with("AppleTV")) return GenreEnceinte::appleTV;
    return GenreEnceinte::autre;
}

std::vector<std::int64_t> DecouverteAppareil::chiffrementsRaop() const {
    return DecouverteTXT::entiers(valeur(txtRaop, "et"));
}

bool DecouverteAppareil::estApple() const {
    const auto modele = this->modele();
    return std::any_of(prefixesApple.begin(), prefixesApple.end(),
                       [&](std::string_view prefixe) { return modele.starts_with(prefixe); });
}

// Encryptions {0, 4} with codecs {0, 1} qualify on a non-Apple model; an Apple model never does,
// whatever it lists.
bool DecouverteAppareil::raopEnClair() const {
    return !estApple() && contient(chiffrementsRaop(), sansChiffrement) &&
           contient(formats().codecsRaop, codecALAC);
}

// {1, 4} requires RSA, {0, 1} does not, because 0 offers a way without encryption.
bool DecouverteAppareil::raopExigeRSA() const {
    const auto chiffrements = chiffrementsRaop();
    return contient(chiffrements, chiffrementRSA) && !contient(chiffrements, sansChiffrement);
}

bool DecouverteAppareil::raopAuthSetup() const { return contient(chiffrementsRaop(), echangeAuthSetup); }

std::string DecouverteAppareil::protocoleEnvoi() const {
    if (!raopEnClair()) return "AirPlay 2";
    return std::string("ancien protocole en clair (RAOP") + (raopAuthSetup() ? ", auth-setup" : "") + ", ALAC)";
}

// The first matching rule wins, so the order is part of the result: restrictions and codes come
// before `raopEnClair`, otherwise a clear RAOP speaker would be reported as open despite its
// password.
ExigenceAcces DecouverteAppareil::acces() const {
    using Raison = RaisonNonPriseEnCharge;
    if (vaut(txtAirPlay, "acl", "1")) return ExigenceAcces::nonPriseEnCharge(Raison::accesRestreintMaison);
    if (vrai(txtAirPlay, "pw") || vrai(txtRaop, "pw")) return ExigenceAcces::motDePasse();
    const auto drapeaux = statusFlags();
    if ((drapeaux & drapeauMotDePasse) != 0) return ExigenceAcces::motDePasse();
    if ((drapeaux & drapeauxCodeAffiche) != 0) return ExigenceAcces::codeAffiche();
    if (vaut(txtAirPlay, "act", "2")) return ExigenceAcces::nonPriseEnCharge(Raison::accesUtilisateurCourant);
    // Must precede the feature tests, which would refuse a clear RAOP speaker without AirPlay 2 as
    // `airPlay1Seul`.
    if (raopEnClair()) return ExigenceAcces::aucune();
    // An empty list refuses nothing and falls through to the features. {1} gives the RSA reason,
    // {3, 5} the other one.
    if (const auto chiffrements = chiffrementsRaop();
        !chiffrements.empty() && !contient(chiffrements, sansChiffrement))
        return ExigenceAcces::nonPriseEnCharge(raopExigeRSA() ? Raison::chiffrementRSA
                                                              : Raison::chiffrementFairPlayOuMFi);
    const auto mot = featuresAnnoncees();
    // An unknown word is accepted; read as 0, it would make `airPlay2()` false and refuse the
    // device.
    if (!mot) return ExigenceAcces::aucune();
    if (!airPlay2()) return ExigenceAcces::nonPriseEnCharge(Raison::airPlay1Seul);
    if (appairageTransitoire()) return ExigenceAcces::aucune();
    return ExigenceAcces::nonPriseEnCharge(Raison::appairageFairPlayOuMFi);
}

std::size_t DecouverteAppareil::hache() const noexcept {
    Auralin::Hacheur hacheur;
    hacheur.ajoute(identifiant).ajoute(nomService).ajoute(adresse);
    for (const auto* txt : {&txtAirPlay, &txtRaop})
        for (const auto& [cle, texte] : *txt)
            hacheur.ajoute(cle).ajoute(texte);
    // Presence is mixed in on its own, so a missing `info` feeds the hash differently from one
    // that is there.
    hacheur.ajoute(info.has_value());
    if (info) hacheur.ajoute(*info);
    hacheur.ajoute(portRaop);
    return hacheur.valeur();
}

} // namespace AuralinAirPlay
