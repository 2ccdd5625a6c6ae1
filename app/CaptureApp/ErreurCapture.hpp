/*
 * Carries a failed capture step as a value that can be thrown, compared and hashed. The static
 * functions build it from a case and a status, or from the refused format, and the accessors read
 * it back. The sentence is derived from these fields on demand and is no part of the error's
 * identity.
 */
#pragma once
// Why a capture could not be made, started or retargeted, with its fixed French sentence. The statuses are
// the sound server's (libpulse's error numbers, or errno for the file that saves where the streams came
// from); the capture only carries and prints them.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace Auralin {

class ErreurCapture final : public std::exception {
public:
    // Declaration order matters: hashing feeds the position.
    enum class Cas : std::uint8_t {
        creationTap,
        lectureFormat,
        formatRefuse,
        // Given when `PriseSon::ouvreLecture` fails.
        agregat,
        // Given when `PriseSon::demarre` fails, before any stream is moved.
        fonctionLecture,
        // Given when `PriseSon::saisis` fails, the reading being started already.
        demarrage,
        changementProcessus,
        pasDeTap,
        aucunCycle,
    };

    static ErreurCapture creationTap(std::int32_t statut) { return {Cas::creationTap, statut}; }
    static ErreurCapture lectureFormat(std::int32_t statut) { return {Cas::lectureFormat, statut}; }
    static ErreurCapture formatRefuse(bool lineaire, bool flottant, std::uint32_t bits, std::uint32_t canaux,
                                      double frequence);
    static ErreurCapture agregat(std::int32_t statut) { return {Cas::agregat, statut}; }
    static ErreurCapture fonctionLecture(std::int32_t statut) { return {Cas::fonctionLecture, statut}; }
    static ErreurCapture demarrage(std::int32_t statut) { return {Cas::demarrage, statut}; }
    static ErreurCapture changementProcessus(std::int32_t statut) { return {Cas::changementProcessus, statut}; }
    static ErreurCapture pasDeTap() { return {Cas::pasDeTap, 0}; }
    static ErreurCapture aucunCycle() { return {Cas::aucunCycle, 0}; }

    Cas cas() const noexcept { return cas_; }
    // 0 for `formatRefuse`, `pasDeTap` and `aucunCycle`, which come from no failed call.
    std::int32_t statut() const noexcept { return statut_; }
    bool lineaire() const noexcept { return lineaire_; }
    bool flottant() const noexcept { return flottant_; }
    std::uint32_t bits() const noexcept { return bits_; }
    std::uint32_t canaux() const noexcept { return canaux_; }
    double frequence() const noexcept { return frequence_; }

    std::string description() const;
    const char* what() const noexcept override;

    // Two NaN rates count as equal, which plain `==` would deny: an error refused for a NaN rate
    // must equal its own copy.
    friend bool operator==(const ErreurCapture& a, const ErreurCapture& b) noexcept {
        return a.cas_ == b.cas_ && a.statut_ == b.statut_ && a.lineaire_ == b.lineaire_ &&
               a.flottant_ == b.flottant_ && a.bits_ == b.bits_ && a.canaux_ == b.canaux_ &&
               (a.frequence_ == b.frequence_ || (a.frequence_ != a.frequence_ && b.frequence_ != b.frequence_));
    }
    std::size_t hache() const noexcept;

private:
    // Not explicit, because the static functions return braced lists through it.
    ErreurCapture(Cas cas, std::int32_t statut) : cas_(cas), statut_(statut) {}

    Cas cas_;
    std::int32_t statut_ = 0;
    // The format fields are filled by `formatRefuse` alone; in the other cases they keep these
    // defaults.
    bool lineaire_ = false;
    bool flottant_ = false;
    std::uint32_t bits_ = 0;
    std::uint32_t canaux_ = 0;
    double frequence_ = 0;
    // Mutable because `what` is const and fills it at its first call.
    mutable std::string texte_;
};

} // namespace Auralin

// Lets the error be a key of the standard unordered containers.
template <> struct std::hash<Auralin::ErreurCapture> {
    std::size_t operator()(const Auralin::ErreurCapture& erreur) const noexcept { return erreur.hache(); }
};
