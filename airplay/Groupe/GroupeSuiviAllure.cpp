#include "airplay/Groupe/GroupeSuiviAllure.hpp"

#include "airplay/Commun/Journal.hpp"

#include "fondation/Nombres.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace AuralinAirPlay {

namespace {

// How much of each second's measure goes into the smoothed one: enough to damp the loop, which with the
// gain above neither overshoots nor rings.
constexpr double lissage = 0.3;

std::string enPpm(double ecart) {
    return Auralin::texteEntier(std::llround(std::abs(ecart) * 1e6)) + " ppm";
}

} // namespace

void GroupeSuiviAllure::commence(double erreur, const std::string& constat) {
    debut_ = Auralin::HorlogeContinue::now();
    erreurLissee_ = erreur;
    voulu_ = std::clamp(gain * erreur, -ecartMax, ecartMax);
    ecart_ = 0;
    ecartExtreme_ = 0;
    difference_ = 0;
    mesures_ = 0;
    finDemandee_ = false;
    Journal::info("groupe", "pompe : l'entrée prend " + constat + " : la ligne de temps suit son allure, à " +
                                enPpm(ecartMax) + " au plus");
}

void GroupeSuiviAllure::mesure(double erreur) noexcept {
    if (!enCours() || finDemandee_) return;
    erreurLissee_ += lissage * (erreur - erreurLissee_);
    voulu_ = std::clamp(gain * erreurLissee_, -ecartMax, ecartMax);
    derniersVoulus_[mesures_ % mesuresFin] = voulu_;
    ++mesures_;
    if (mesures_ < mesuresFin) return;
    const double moyenne = std::accumulate(derniersVoulus_.begin(), derniersVoulus_.end(), 0.0) / mesuresFin;
    if (std::abs(moyenne) > ecartFin) return;
    finDemandee_ = true;
    voulu_ = 0;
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
                                (ecartExtreme_ < 0 ? " plus lentement" : " plus vite") + ", " + frames);
    debut_.reset();
    ecart_ = 0;
    voulu_ = 0;
}

} // namespace AuralinAirPlay
