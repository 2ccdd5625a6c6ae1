/*
 * Reads a device's property list field by field. Small helpers look up a key and check the stored
 * type, handing on a null pointer or an empty optional when either fails, so the constructor can
 * chain them without tests of its own. One bad field therefore leaves the others intact.
 */
#include "airplay/Decouverte/DecouverteInfo.hpp"

#include "fondation/Hachage.hpp"

#include <bit>
#include <cmath>

namespace AuralinAirPlay {
namespace {

// The pointer leads into the dictionary itself and is valid only while that dictionary lives
// unchanged.
const ValeurPlist* cle(const DictionnairePlist& dictionnaire, std::string_view nom) {
    const auto trouvee = dictionnaire.find(nom);
    return trouvee == dictionnaire.end() ? nullptr : &trouvee->second;
}

std::optional<std::string> texte(const ValeurPlist* valeur) {
    if (const auto* t = valeur ? valeur->si<std::string>() : nullptr) return *t;
    return std::nullopt;
}

// A whole number as its 64 bits: a value stored unsigned above 2^63 keeps its pattern as a negative one
// would. A real is not a whole number here.
std::optional<std::uint64_t> bits(const ValeurPlist* valeur) {
    if (!valeur) return std::nullopt;
    // The sign is reinterpreted, not converted to a magnitude: -1 becomes 64 set bits.
    if (const auto* signe = valeur->si<std::int64_t>()) return std::bit_cast<std::uint64_t>(*signe);
    if (const auto* nonSigne = valeur->si<std::uint64_t>()) return *nonSigne;
    return std::nullopt;
}

std::optional<double> nombre(const ValeurPlist* valeur) {
    if (!valeur) return std::nullopt;
    if (const auto* reel = valeur->si<double>()) return *reel;
    if (const auto entier = bits(valeur)) {
        // The bits alone no longer tell whether the number was signed, so the stored type is asked
        // again. Without this, a signed -20 would read as 2^64 - 20.
        if (valeur->si<std::uint64_t>()) return static_cast<double>(*entier);
        return static_cast<double>(std::bit_cast<std::int64_t>(*entier));
    }
    return std::nullopt;
}

// A volume that is not a number would make the record unequal to its own copy, and every reader of it
// already treats such a value as no volume.
std::optional<double> volumeFini(const ValeurPlist* valeur) {
    const auto volume = nombre(valeur);
    return volume && std::isfinite(*volume) ? volume : std::nullopt;
}

// A missing outer key, an outer value that is not a dictionary and a missing inner key all end as
// null.
const ValeurPlist* dansDictionnaire(const DictionnairePlist& plist, std::string_view externe,
                                    std::string_view interne) {
    const auto* dictionnaire = cle(plist, externe);
    const auto* contenu = dictionnaire ? dictionnaire->si<DictionnairePlist>() : nullptr;
    return contenu ? cle(*contenu, interne) : nullptr;
}

} // namespace

DecouverteInfo::DecouverteInfo(const DictionnairePlist& plist, std::int64_t taille)
    : nom(texte(cle(plist, "name"))),
      modele(texte(cle(plist, "model"))),
      volumeInitialDecibels(volumeFini(cle(plist, "initialVolume"))),
      statusFlags(bits(cle(plist, "statusFlags"))),
      features(bits(cle(plist, "features"))),
      masqueFormats(bits(dansDictionnaire(plist, "supportedFormats", "audioStream"))),
      ptpInfo(texte(cle(plist, "PTPInfo"))),
      tailleCorps(taille) {
    // Elements that are not whole numbers are skipped one by one and the rest keep their order:
    // 18, "x", 22 leaves 18 and 22.
    const auto* etendus = dansDictionnaire(plist, "supportedAudioFormatsExtended", "audioStream");
    if (const auto* liste = etendus ? etendus->si<ValeurPlist::Tableau>() : nullptr)
        for (const auto& element : *liste)
            if (const auto valeur = bits(&element)) formatsEtendus.push_back(std::bit_cast<std::int64_t>(*valeur));
}

// Only the length of formatsEtendus is mixed in. Equal records still hash alike, but lists of the
// same length with different values are told apart by equality alone.
std::size_t DecouverteInfo::hache() const noexcept {
    return Auralin::Hacheur()
        .ajoute(nom)
        .ajoute(modele)
        .ajoute(volumeInitialDecibels.has_value())
        .ajoute(volumeInitialDecibels.value_or(0))
        .ajoute(statusFlags)
        .ajoute(features)
        .ajoute(masqueFormats)
        .ajoute(formatsEtendus.size())
        .ajoute(ptpInfo)
        .ajoute(tailleCorps)
        .valeur();
}

} // namespace AuralinAirPlay
