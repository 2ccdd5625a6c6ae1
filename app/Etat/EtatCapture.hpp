#pragma once
// The capture's state as the user sees it.

#include "app/Etat/EchecCapture.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace Auralin {

class EtatCapture {
public:
    // Declaration order matters: hashing feeds the position.
    enum class Cas : std::uint8_t {
        aucune,        // nothing captured, nothing waited for
        attenteSource, // wanted, but the source has no audio process now: captured as soon as it opens one
        preparation,   // a first capture is being made
        active,        // a capture runs over `processus` processes at `frequence` Hz
        echec,         // the last attempt failed
    };

    static EtatCapture aucune() noexcept { return EtatCapture(Cas::aucune); }
    static EtatCapture attenteSource() noexcept { return EtatCapture(Cas::attenteSource); }
    static EtatCapture preparation() noexcept { return EtatCapture(Cas::preparation); }
    static EtatCapture active(std::int64_t processus, double frequence) noexcept {
        EtatCapture etat(Cas::active);
        etat.processus_ = processus;
        etat.frequence_ = frequence;
        return etat;
    }
    static EtatCapture echec(EchecCapture echec) {
        EtatCapture etat(Cas::echec);
        etat.echec_ = std::move(echec);
        return etat;
    }

    Cas cas() const noexcept { return cas_; }
    // For active; 0 otherwise.
    std::int64_t processus() const noexcept { return processus_; }
    double frequence() const noexcept { return frequence_; }
    // Present for echec only.
    const std::optional<EchecCapture>& echec() const noexcept { return echec_; }
    bool enEchec() const noexcept { return cas_ == Cas::echec; }

    friend bool operator==(const EtatCapture&, const EtatCapture&) = default;
    std::size_t hache() const noexcept;

private:
    explicit EtatCapture(Cas cas) noexcept : cas_(cas) {}

    Cas cas_;
    std::int64_t processus_ = 0;
    double frequence_ = 0;
    std::optional<EchecCapture> echec_;
};

} // namespace Auralin

template <> struct std::hash<Auralin::EtatCapture> {
    std::size_t operator()(const Auralin::EtatCapture& etat) const noexcept { return etat.hache(); }
};
