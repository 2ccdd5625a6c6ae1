#include "airplay/Groupe/GroupeSuiviAllure.hpp"

#include "airplay/Commun/Journal.hpp"

#include "fondation/Nombres.hpp"

#include <algorithm>
#include <cmath>

namespace AuralinAirPlay {

namespace {

// How much of each second's measure goes into the smoothed one: enough to damp the loop, which with the
// gains above does not ring (a lead short by 43 ms comes back 1.2 ms past the wanted one at most).
constexpr double lissage = 0.3;

std::string enPpm(double ecart) {
    return Auralin::texteEntier(std::llround(std::abs(ecart) * 1e6)) + " ppm";
}

std::string sens(double ecart) {
    return ecart < 0 ? " plus lentement" : " plus vite";
}

} // namespace

void GroupeSuiviAllure::commence(double erreur, const std::string& constat) {
    debut_ = Auralin::HorlogeContinue::now();
    erreurLissee_ = erreur;
    derive_ = 0;
    voulu_ = std::clamp(gain * erreur, -ecartMax, ecartMax);
    ecart_ = 0;
    ecartExtreme_ = 0;
    difference_ = 0;
    mesuresCalmes_ = 0;
    sommeErreurs_ = 0;
    plusPresALaBorne_.reset();
    auDela_.oublie();
    dernierAuDela_.reset();
    finDemandee_ = false;
    Journal::info("groupe", "pompe : l'entrée prend " + constat + " : la ligne de temps suit son allure, à " +
                                enPpm(ecartMax) + " au plus");
}

void GroupeSuiviAllure::mesure(double erreur, double arriveeBasse, double arriveeHaute) {
    if (!enCours() || finDemandee_) return;
    erreurLissee_ += lissage * (erreur - erreurLissee_);
    const double proportion = gain * erreurLissee_;
    // The drift held moves unless the wanted ecart already stands at the bound the error's way: a lead made
    // up at the bound (a step) would otherwise leave a drift held that is not the input's.
    const double libre = derive_ + proportion;
    if (std::abs(libre) < ecartMax || (libre > 0) != (erreurLissee_ > 0))
        derive_ = std::clamp(derive_ + gainDerive * erreurLissee_, -ecartMax, ecartMax);
    voulu_ = std::clamp(derive_ + proportion, -ecartMax, ecartMax);
    surveilleBorne();
    if (const auto auDela = auDela_.mesure(arriveeBasse, arriveeHaute, ecart_); auDela && aLaBorne())
        disAuDela(*auDela);

    const bool calme = std::abs(derive_) < deriveFin;
    mesuresCalmes_ = calme ? mesuresCalmes_ + 1 : 0;
    sommeErreurs_ = calme ? sommeErreurs_ + erreurLissee_ : 0;
    if (mesuresCalmes_ < mesuresFin || std::abs(sommeErreurs_) > erreurFin * mesuresFin) return;
    finDemandee_ = true;
    voulu_ = 0;
}

// The ecart applied stands at the bound the error's way: the following reads the input as far off as it may.
bool GroupeSuiviAllure::aLaBorne() const noexcept {
    return std::abs(ecart_) >= ecartMax && voulu_ == ecart_ && (erreurLissee_ > 0) == (ecart_ > 0);
}

// At the bound, a lead that goes on moving away is taken for a drift beyond it: the drift held goes to the
// bound, so that the lead a backlog cut or a silence leaves never turns the following the other way.
void GroupeSuiviAllure::surveilleBorne() {
    if (!aLaBorne()) {
        plusPresALaBorne_.reset();
        return;
    }
    if (!plusPresALaBorne_ || std::abs(erreurLissee_) < std::abs(*plusPresALaBorne_)) {
        plusPresALaBorne_ = erreurLissee_;
        return;
    }
    if (std::abs(erreurLissee_) - std::abs(*plusPresALaBorne_) < erreurAuDela) return;
    derive_ = ecart_;
    plusPresALaBorne_ = erreurLissee_;
}

void GroupeSuiviAllure::disAuDela(const GroupeDeriveAuDela::Ecart& auDela) {
    const auto present = Auralin::HorlogeContinue::now();
    if (dernierAuDela_ && present - *dernierAuDela_ < rappelAuDela) return;
    dernierAuDela_ = present;
    Journal::info("groupe",
                  "pompe : l'entrée s'écarte de la ligne de temps au-delà de ce qui peut être suivi : lue " +
                      enPpm(ecart_) + sens(ecart_) + ", son avance a encore " +
                      (ecart_ > 0 ? "grandi" : "baissé") + " de " +
                      Auralin::texteFixe(auDela.secondes * 1000, 0, 1) + " ms en " +
                      Auralin::texteFixe(std::chrono::duration<double>(auDela.duree).count(), 0, 0) + " s");
}

bool GroupeSuiviAllure::avance(std::int64_t images, std::int64_t consommees, bool aligne) {
    if (!enCours()) return false;
    difference_ += images - consommees;
    const double pas = pente * static_cast<double>(images) / frequence_;
    ecart_ = std::abs(voulu_ - ecart_) <= pas ? voulu_ : ecart_ + std::copysign(pas, voulu_ - ecart_);
    if (std::abs(ecart_) > std::abs(ecartExtreme_)) ecartExtreme_ = ecart_;
    if (!finDemandee_ || ecart_ != 0 || !aligne) return false;
    termine("terminé");
    return true;
}

void GroupeSuiviAllure::interromps() {
    if (enCours()) termine("interrompu par un nouveau calage de la ligne de temps");
}

void GroupeSuiviAllure::termine(const std::string& comment) {
    const auto duree = std::chrono::duration<double>(Auralin::HorlogeContinue::now() - *debut_).count();
    const auto frames = difference_ >= 0 ? Auralin::texteEntier(difference_) + " images ajoutées"
                                         : Auralin::texteEntier(-difference_) + " images retirées";
    Journal::info("groupe", "pompe : suivi de l'allure de l'entrée " + comment + " après " +
                                Auralin::texteFixe(duree, 0, 1) + " s : lue jusqu'à " + enPpm(ecartExtreme_) +
                                sens(ecartExtreme_) + ", " + frames);
    debut_.reset();
    ecart_ = 0;
    voulu_ = 0;
}

} // namespace AuralinAirPlay
