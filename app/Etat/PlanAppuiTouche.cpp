/*
 * Plans one volume key press from its arguments alone: it picks the rooms that can be set, works
 * out the level each one starts from, computes the new levels, then fills the list of changes, the
 * record and the log line. The plan changes nothing by itself. Its table of kept levels has to
 * come back as an argument at the next press, since that table is what makes a second mute undo
 * the first.
 */
#include "app/Etat/PlanAppuiTouche.hpp"

#include "airplay/Commun/NomJournal.hpp"
#include "fondation/Nombres.hpp"

#include <algorithm>
#include <cmath>

namespace Auralin {

namespace {

// Both steps are whole numbers of millionths (62500 and 15625), so rounding removes floating-point
// residue without eating into a step: 0.3 plus 1/16 gives 0.3625.
double auMillionieme(double niveau) {
    return std::round(niveau * 1'000'000) / 1'000'000;
}

std::string nomLog(const PieceTouches& piece, const NomDePiece& nomDe) {
    return "« " + AuralinAirPlay::Journal::nomBorne(piece.nom ? *piece.nom : nomDe(piece.id)) + " »";
}

std::string action(const AppuiTouche& appui, bool restaure, std::size_t dejaMuettes) {
    if (appui.touche == ToucheVolume::muet) {
        if (restaure) return "fin du muet";
        if (dejaMuettes == 0) return "muet";
        return "muet de tout (" + texteEntier(static_cast<std::int64_t>(dejaMuettes)) +
               " pièce(s) déjà muette(s) gardent leur niveau d'avant)";
    }
    // One room with a kept level is enough for this prefix, since a step starts from the kept
    // levels.
    std::string texte = dejaMuettes > 0 ? "fin du muet, puis " : "";
    texte += appui.touche == ToucheVolume::plus ? "+" : "\u2212";
    texte += appui.fin ? " 1/64" : " 1/16";
    if (appui.repetition) texte += " (répétition)";
    return texte;
}

} // namespace

bool muetTouches(const std::vector<PieceTouches>& pieces, const RefusVolume& refusRecents,
                 const NiveauxAvantMuet& niveauxAvantMuet) {
    // Stays false when no room can be set, so an empty selection does not count as muted.
    bool une = false;
    for (const auto& piece : pieces) {
        if (!estReglable(piece, refusRecents)) continue;
        // Both conditions are needed: a room at 0 without a kept level was not muted by the keys,
        // and one with a kept level but a sound level above 0 has been raised since.
        if (!niveauxAvantMuet.contains(piece.id) || *piece.volume != 0.0) return false;
        une = true;
    }
    return une;
}

PlanAppuiTouche planifieAppuiTouche(const AppuiTouche& appui, bool arretCommence,
                                    const std::vector<PieceTouches>& pieces, const RefusVolume& refusRecents,
                                    const NiveauxAvantMuet& niveauxAvantMuet, const NomDePiece& nomDe,
                                    int numero, std::chrono::system_clock::time_point date) {
    PlanAppuiTouche plan;
    // A held mute key would otherwise mute and unmute at each repeat; repeats of the other two
    // keys go on.
    if (arretCommence || (appui.touche == ToucheVolume::muet && appui.repetition)) return plan;

    // Pointers into `pieces`, in its order; `effectifs` and `nouveaux` below use the same indices.
    std::vector<const PieceTouches*> cibles;
    for (const auto& piece : pieces)
        if (estReglable(piece, refusRecents)) cibles.push_back(&piece);
    if (cibles.empty()) {
        plan.issue = PlanAppuiTouche::Issue::sansCible;
        plan.ligne =
            "touches de volume : " + std::string(texte(appui.touche)) +
            " retenue alors qu'aucune pièce allumée ne se règle plus (changement arrivé entre la décision "
            "de l'écoute et ce réglage), rien réglé";
        return plan;
    }

    const bool toutesMuettes = muetTouches(pieces, refusRecents, niveauxAvantMuet);
    std::vector<double> effectifs;
    std::size_t sauvees = 0;
    for (const auto* cible : cibles) {
        const auto sauve = niveauxAvantMuet.find(cible->id);
        sauvees += sauve != niveauxAvantMuet.end();
        // A kept level wins over the current one, even if the latter has moved: kept 0.5 and now
        // 0.2 starts from 0.5.
        effectifs.push_back(sauve != niveauxAvantMuet.end() ? sauve->second : *cible->volume);
    }
    const double pas = appui.fin ? pasFinTouches : pasTouches;

    std::vector<double> nouveaux(effectifs.size());
    switch (appui.touche) {
    case ToucheVolume::plus: {
        const double plusFort = *std::max_element(effectifs.begin(), effectifs.end());
        // With rooms at 0.5 and 0.97, a step of 0.0625 shrinks to 0.03 and gives 0.53 and 1. The
        // lower bound of 0 keeps a level above 1 from turning the step negative.
        const double commun = std::max(std::min(pas, 1.0 - plusFort), 0.0);
        std::transform(effectifs.begin(), effectifs.end(), nouveaux.begin(),
                       [&](double niveau) { return auMillionieme(std::min(niveau + commun, 1.0)); });
        break;
    }
    case ToucheVolume::moins:
        std::transform(effectifs.begin(), effectifs.end(), nouveaux.begin(),
                       [&](double niveau) { return niveau - pas <= 0 ? 0.0 : auMillionieme(niveau - pas); });
        break;
    case ToucheVolume::muet:
        // The plan's table stays empty here, which clears the kept levels once they are restored.
        if (toutesMuettes) {
            nouveaux = effectifs;
        } else {
            // A room already muted is kept again at its effective level, not at its present 0, so
            // muting the remaining rooms loses nothing.
            std::fill(nouveaux.begin(), nouveaux.end(), 0.0);
            for (std::size_t i = 0; i < cibles.size(); ++i)
                plan.niveauxAvantMuet.emplace(cibles[i]->id, effectifs[i]);
        }
        break;
    }

    ReglageTouches reglage{appui.touche, appui.fin, 0.0,    !plan.niveauxAvantMuet.empty(),
                           false,        {},        numero, date};
    std::string textePieces;
    for (std::size_t i = 0; i < cibles.size(); ++i) {
        const auto& cible = *cibles[i];
        // Compared with the current level, not the effective one: a room already there is not sent
        // again, but still counts in the record and the log line.
        if (nouveaux[i] != *cible.volume)
            plan.niveaux.push_back({cible.id, nouveaux[i], !plan.niveauxAvantMuet.contains(cible.id)});
        reglage.niveau = std::max(reglage.niveau, nouveaux[i]);
        reglage.noms.push_back(cible.nom);
        if (i > 0) textePieces += ", ";
        textePieces += nomLog(cible, nomDe) + " " + texteFixe(*cible.volume, 0, 4) + " → " +
                       texteFixe(nouveaux[i], 0, 4);
    }
    reglage.maximum = reglage.niveau >= 1.0;

    const bool restaure = appui.touche == ToucheVolume::muet && toutesMuettes;
    plan.ligne = "touches de volume : " + action(appui, restaure, sauvees) + " : " + textePieces;
    if (reglage.maximum) plan.ligne += " ; maximum atteint";
    plan.reglage = std::move(reglage);
    plan.issue = PlanAppuiTouche::Issue::applique;
    return plan;
}

std::string ligneAppui(const PlanAppuiTouche& plan, const std::vector<PieceTouches>& piecesApres,
                       const RefusVolume& refusRecents, const NomDePiece& nomDe) {
    std::string nonReglees;
    for (const auto& piece : piecesApres) {
        // Skips rooms that are off and those the keys can set, leaving the ones that play with an
        // unknown level or a recent refusal.
        if (!piece.allumee || (piece.volume && !refusRecents.contains(piece.id))) continue;
        if (!nonReglees.empty()) nonReglees += ", ";
        nonReglees += nomLog(piece, nomDe);
    }
    if (plan.issue != PlanAppuiTouche::Issue::applique || nonReglees.empty()) return plan.ligne;
    return plan.ligne + " ; pas réglée(s), réglage de volume refusé : " + nonReglees;
}

} // namespace Auralin
