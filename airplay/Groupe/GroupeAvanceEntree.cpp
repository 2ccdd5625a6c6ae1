#include "airplay/Groupe/GroupeAvanceEntree.hpp"

#include <algorithm>
#include <cmath>

namespace AuralinAirPlay {

namespace {

std::int64_t images(Auralin::Duree duree, double frequence) noexcept {
    return std::llround(std::chrono::duration<double>(duree).count() * frequence);
}

} // namespace

GroupeAvanceEntree::GroupeAvanceEntree(double frequence, std::int64_t tailleBloc) noexcept
    : frequence_(frequence), tailleBloc_(tailleBloc), avanceMax_(images(avanceMax, frequence)) {}

std::int64_t GroupeAvanceEntree::besoin() const noexcept { return plusLongRun_ + 2 * tailleBloc_; }

std::int64_t GroupeAvanceEntree::observe(std::int64_t run) noexcept {
    if (run <= plusLongRun_ || run + 2 * tailleBloc_ > avanceMax_) return 0;
    plusLongRun_ = run;
    if (avance_ == 0 || besoin() <= avance_) return 0; // not set yet: the setting will allow for it
    if (Auralin::HorlogeContinue::now() - reglage_ > debutEcoute) return 0;
    // Silence moves the timeline on without input: each block of it puts the input one block further back.
    const auto blocs = (besoin() - avance_ + tailleBloc_ - 1) / tailleBloc_;
    avance_ += blocs * tailleBloc_;
    return blocs;
}

Auralin::Duree GroupeAvanceEntree::marge(std::int64_t nonLues) noexcept {
    const auto minimum = images(margeMin, frequence_);
    const auto marge = std::max(minimum, besoin() - nonLues);
    avance_ = marge + nonLues;
    reglage_ = Auralin::HorlogeContinue::now();
    return std::chrono::duration_cast<Auralin::Duree>(
        std::chrono::duration<double>(static_cast<double>(marge) / frequence_));
}

} // namespace AuralinAirPlay
