/*
 * Ties the update engine to the application: it checks the feed address and the public key, builds
 * the engine with them, starts it and logs the outcome. A provisional value sets a refusal that
 * lasts as long as the object, and with it neither the constructor nor a user's search starts the
 * engine. Without a refusal, a start that failed is tried again at the next search. The delegate
 * reports whether an update is waiting, and that flag is kept here and passed to one listener.
 */
#include "app/shell/MisesAJour.hpp"

#include "app/shell/AdresseWeb.hpp"
#include "app/shell/Base64Strict.hpp"
#include "app/shell/Journal.hpp"
#include "fondation/CasseASCII.hpp"
#include "fondation/Nombres.hpp"

#include <algorithm>
#include <chrono>

namespace Auralin {

namespace {

constexpr std::string_view suffixeReserve = ".invalid";

// Two words give "flux et clé publique", one word stays as it is, and none gives an empty text.
std::string joins(const std::vector<std::string>& mots) {
    std::string texte;
    for (const auto& mot : mots)
        texte += (texte.empty() ? "" : " et ") + mot;
    return texte;
}

std::string moteurEtVersion() { return std::string(MoteurMisesAJour::nom) + " " + MoteurMisesAJour::version; }

// A missing or undecodable key becomes an empty one. `cleProvisoire` refuses both cases, so the
// engine is not started with it.
std::vector<std::uint8_t> cleDe(const std::optional<std::string>& cle) {
    if (!cle) return {};
    return decodeBase64Strict(*cle).value_or(std::vector<std::uint8_t>{});
}

} // namespace

bool MisesAJour::fluxProvisoire(const std::optional<std::string>& flux) {
    if (!flux) return true;
    const auto adresse = analyseAdresseWeb(*flux);
    if (!adresse || adresse->schema != "https" || adresse->hote.empty()) return true;
    // The reserved name must not reach the network whatever its case: "EXEMPLE.INVALID" is a placeholder too.
    const auto& hote = adresse->hote;
    // The size is checked first because the subtraction would wrap around on a shorter host. For
    // "exemple.invalid", 15 characters, the last 8 are compared.
    return hote.size() >= suffixeReserve.size() &&
           egauxSansCasseASCII(std::string_view(hote).substr(hote.size() - suffixeReserve.size()), suffixeReserve);
}

bool MisesAJour::cleProvisoire(const std::optional<std::string>& cle) {
    if (!cle) return true;
    const auto octets = decodeBase64Strict(*cle);
    if (!octets || octets->size() != 32) return true;
    // The first byte is not looked at: a 1 followed by 31 zeros is provisional too.
    return std::all_of(octets->begin() + 1, octets->end(), [](std::uint8_t octet) { return octet == 0; });
}

std::vector<std::string> MisesAJour::provisoires(const ReglagesMisesAJour& reglages) {
    std::vector<std::string> liste;
    if (fluxProvisoire(reglages.flux)) liste.emplace_back("flux");
    if (cleProvisoire(reglages.cle)) liste.emplace_back("clé publique");
    return liste;
}

std::optional<std::string> MisesAJour::refusDe(const std::vector<std::string>& provisoires) {
    if (provisoires.empty()) return std::nullopt;
    return joins(provisoires) + " provisoire(s)";
}

MisesAJour::MisesAJour(Journal& journal, asio::any_io_executor executeur, const ReglagesMisesAJour& reglages,
                       ReglagesMoteur reglagesMoteur, ServicesMoteur services,
                       std::function<void()> activeApplication)
    : journal_(journal),
      refus_(refusDe(provisoires(reglages))),
      delegue_(journal, refus_),
      moteur_(std::move(executeur),
              [&] {
                  // The feed and the key come from the checked settings and replace whatever the
                  // caller had put in the engine's own.
                  reglagesMoteur.adresseFlux = reglages.flux.value_or("");
                  reglagesMoteur.clePublique = cleDe(reglages.cle);
                  return std::move(reglagesMoteur);
              }(),
              delegue_, std::move(services)),
      activeApplication_(std::move(activeApplication)) {
    // The engine is built with the delegate, so the delegate can only be given the engine
    // afterwards; this comes before the start so that nothing is reported to an unconnected
    // delegate. The listener hears of changes only, not of a repeated value.
    delegue_.relie(moteur_, [this](bool oui) {
        const bool change = oui != enAttente_;
        enAttente_ = oui;
        if (change && surEnAttente_) surEnAttente_(oui);
    });
    demarre_ = demarreMoteur(reglages.flux, provisoires(reglages));
}

// Returns whether the engine started and logs one line in each case. A failed start is not passed
// on to the constructor's caller: the application runs without updates.
bool MisesAJour::demarreMoteur(const std::optional<std::string>& flux, const std::vector<std::string>& provisoires) {
    const std::string adresse = flux.value_or("absent");
    if (refus_) {
        std::string ligne = "mises à jour : " + moteurEtVersion() + " pas démarré, flux " + adresse +
                            ", vérification automatique coupée (" + *refus_ + " : aucune vérification, ni question)";
        if (!provisoires.empty())
            ligne += " ; PROVISOIRES : " + joins(provisoires) +
                     " (une clé nulle ne protège de rien : toute vérification refusée)";
        journal_.ecris(ligne);
        return false;
    }
    try {
        moteur_.demarre();
    } catch (const ErreurMiseAJour& erreur) {
        journal_.ecris("mises à jour : erreur au démarrage de " + moteurEtVersion() + " (" + erreur.what() + ")");
        return false;
    }
    std::string automatique;
    if (!moteur_.choixVerificationsAutomatiques())
        automatique = std::string("pas encore choisie (") + MoteurMisesAJour::nom + " la demande au deuxième lancement)";
    else if (moteur_.verificationsAutomatiques())
        automatique = "oui, toutes les " +
                      texteEntier(std::chrono::duration_cast<std::chrono::hours>(moteur_.intervalle()).count()) + " h";
    else
        automatique = "non";
    journal_.ecris("mises à jour : " + moteurEtVersion() + " démarré, flux " + adresse + ", vérification automatique " +
                   automatique);
    return true;
}

void MisesAJour::surEnAttente(std::function<void(bool)> surEnAttente) {
    surEnAttente_ = std::move(surEnAttente);
    // Called at once with the current value, so a listener set after an update was found still
    // learns of it.
    if (surEnAttente_) surEnAttente_(enAttente_);
}

RechercheMisesAJour MisesAJour::recherche() {
    // Only a refusal answers `indisponible`; every other path answers `lancee`.
    if (refus_) {
        journal_.ecris("mises à jour : recherche demandée (menu « ··· »), " + std::string(MoteurMisesAJour::nom) +
                       " pas lancé (" + *refus_ + ") : message « pas encore disponibles »");
        return RechercheMisesAJour::indisponible;
    }
    journal_.ecris(std::string("mises à jour : recherche demandée (menu « ··· »)") +
                   (enAttente_ ? ", mise à jour en attente ramenée devant" : ""));
    if (activeApplication_) activeApplication_();
    if (!demarre_) {
        try {
            moteur_.demarre();
        } catch (const ErreurMiseAJour& erreur) {
            journal_.ecris("mises à jour : erreur au démarrage de " + moteurEtVersion() + " (" + erreur.what() + ")");
        }
        // The engine itself is asked, rather than relying on the absence of an exception, and the
        // answer is kept so that later searches skip the start.
        demarre_ = moteur_.peutVerifier();
        if (!demarre_) return RechercheMisesAJour::lancee;
    }
    moteur_.verifiePourUtilisateur();
    return RechercheMisesAJour::lancee;
}

} // namespace Auralin
