#pragma once
// What an output publishes about its session.

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace AuralinAirPlay {

class GroupeEtatSortie {
public:
    // Declaration order matters: hashing feeds the position.
    enum class Cas : std::uint8_t { fermee, ouverture, lecture, pause, fermeture, erreur };

    // No session, or the session is closed.
    // Out of line: inlined into the moves of an empty std::optional (a stream's end), gcc 12 reports reads
    // of uninitialised members that never happen.
    GroupeEtatSortie(const GroupeEtatSortie&);
    GroupeEtatSortie(GroupeEtatSortie&&) noexcept;
    GroupeEtatSortie& operator=(const GroupeEtatSortie&);
    GroupeEtatSortie& operator=(GroupeEtatSortie&&) noexcept;
    ~GroupeEtatSortie();

    static GroupeEtatSortie fermee() { return GroupeEtatSortie(Cas::fermee); }
    // Going through its opening steps.
    static GroupeEtatSortie ouverture() { return GroupeEtatSortie(Cas::ouverture); }
    static GroupeEtatSortie lecture() { return GroupeEtatSortie(Cas::lecture); }
    // The stream is flushed.
    static GroupeEtatSortie pause() { return GroupeEtatSortie(Cas::pause); }
    static GroupeEtatSortie fermeture() { return GroupeEtatSortie(Cas::fermeture); }
    static GroupeEtatSortie erreur(ErreurAirPlay erreur) { return GroupeEtatSortie(std::move(erreur)); }

    Cas cas() const noexcept { return cas_; }
    // Present for erreur only.
    const std::optional<ErreurAirPlay>& erreur() const noexcept { return erreur_; }

    friend bool operator==(const GroupeEtatSortie&, const GroupeEtatSortie&) = default;
    std::size_t hache() const noexcept;

private:
    explicit GroupeEtatSortie(Cas cas) : cas_(cas) {}
    explicit GroupeEtatSortie(ErreurAirPlay erreur) : cas_(Cas::erreur), erreur_(std::move(erreur)) {}

    Cas cas_;
    std::optional<ErreurAirPlay> erreur_;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::GroupeEtatSortie> {
    std::size_t operator()(const AuralinAirPlay::GroupeEtatSortie& etat) const noexcept { return etat.hache(); }
};
