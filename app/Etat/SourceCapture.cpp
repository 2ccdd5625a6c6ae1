/*
 * Answers questions about a capture source by branching on `cas_`, which tells whether `app_` or
 * `pid_` holds the payload. The two optional accessors return nothing outside their case.
 * Matching, labelling and hashing read only the active payload.
 */
#include "app/Etat/SourceCapture.hpp"

#include "fondation/Hachage.hpp"
#include "fondation/Nombres.hpp"

namespace Auralin {

std::optional<AppSuivie> SourceCapture::appSuivie() const noexcept {
    if (cas_ != Cas::app) return std::nullopt;
    return app_;
}

std::optional<pid_t> SourceCapture::pid() const noexcept {
    if (cas_ != Cas::processus) return std::nullopt;
    return pid_;
}

bool SourceCapture::correspond(pid_t pid, std::string_view bundleProcessus) const noexcept {
    if (cas_ == Cas::processus) return pid == pid_;
    return possede(app_, bundleProcessus);
}

std::string SourceCapture::libelle() const {
    if (cas_ == Cas::app) return std::string(bundle(app_));
    return "processus " + texteEntier(pid_);
}

std::size_t SourceCapture::hache() const noexcept {
    Hacheur hacheur;
    // The case goes in first, so that an app and a process feed the hash differently even with
    // like payloads.
    hacheur.ajoute(static_cast<int>(cas_));
    if (cas_ == Cas::app)
        hacheur.ajoute(valeurBrute(app_));
    else
        hacheur.ajoute(pid_);
    return hacheur.valeur();
}

std::optional<AppSuivie> appSuivieDe(const std::optional<SourceCapture>& source) noexcept {
    return source ? source->appSuivie() : std::nullopt;
}

} // namespace Auralin
