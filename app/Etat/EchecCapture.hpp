#pragma once
// Why an attempt to capture failed: the capture itself, or the sender that refused its format.
//
// The sender's refusal is carried as the room-level error it maps to.

#include "app/CaptureApp/ErreurCapture.hpp"
#include "app/Etat/ErreurPiece.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace Auralin {

class EchecCapture {
public:
    // Declaration order matters: hashing feeds the position.
    enum class Cas : std::uint8_t { tap, envoi };

    static EchecCapture tap(ErreurCapture erreur) { return EchecCapture(std::move(erreur)); }
    static EchecCapture envoi(ErreurPiece erreur) { return EchecCapture(erreur); }

    Cas cas() const noexcept { return cause_.index() == 0 ? Cas::tap : Cas::envoi; }
    // Present for tap only.
    const ErreurCapture* erreurTap() const noexcept { return std::get_if<ErreurCapture>(&cause_); }
    // Present for envoi only.
    const ErreurPiece* erreurEnvoi() const noexcept { return std::get_if<ErreurPiece>(&cause_); }

    // The capture could not be made: the sound server refused it.
    bool refusAutorisation() const noexcept;
    // The user should check that capture can work (made and refused, or made and never fed).
    bool autorisationAVerifier() const noexcept;
    // "creationTap", "aucunCycle", "tap" for the capture's other errors, "envoi".
    std::string code() const;

    friend bool operator==(const EchecCapture&, const EchecCapture&) = default;
    std::size_t hache() const noexcept;

private:
    explicit EchecCapture(std::variant<ErreurCapture, ErreurPiece> cause) : cause_(std::move(cause)) {}

    std::variant<ErreurCapture, ErreurPiece> cause_;
};

} // namespace Auralin

template <> struct std::hash<Auralin::EchecCapture> {
    std::size_t operator()(const Auralin::EchecCapture& echec) const noexcept { return echec.hache(); }
};
