/*
 * Runs one capture through the platform's `prise_` and the frame reader `voie_`. `prepare` makes
 * the sink and checks its format, `lance` starts the reading into `voie_`, and `arrete` or the
 * destructor takes it down. Each platform step gives a status, and a nonzero one is thrown as the
 * ErreurCapture of that step. `entame_` tells whether there is something to take down, `tap_`
 * whether retargeting is possible.
 */
#include "app/CaptureApp/Capture.hpp"

#include "fondation/Nombres.hpp"
#include "plateforme/PrisePulse.hpp"
#include "plateforme/TravailleurPulse.hpp"

#include <asio/post.hpp>

#include <cmath>

namespace Auralin {

namespace {

// Channel count and interleaving are left open: six channels at 48000 Hz pass, 24-bit samples do
// not. The finite test also turns away a NaN rate.
bool accepte(const AuralinPlateforme::FormatPrise& format) {
    return format.lineaire && format.flottant && format.bits == 32 && format.canaux != 0 &&
           std::isfinite(format.frequence) && format.frequence > 0;
}

ErreurCapture refus(const AuralinPlateforme::FormatPrise& format) {
    return ErreurCapture::formatRefuse(format.lineaire, format.flottant, format.bits, format.canaux,
                                       format.frequence);
}

} // namespace

Capture::Capture(std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi,
                 std::shared_ptr<AuralinPlateforme::PriseSon> prise)
    : prise_(prise ? std::move(prise)
                   : AuralinPlateforme::PrisePulse::nouvelle(AuralinAirPlay::EnvoiAudio::runEntree)),
      voie_(std::make_shared<VoieCapture>(std::move(envoi))) {}

// `entame_` holds from the start of `prepare`, even a failed one, until `arrete`.
Capture::~Capture() {
    if (!entame_) return;
    // The reader must outlive the reading: both go to the platform's thread together.
    asio::post(AuralinPlateforme::travailleurPulse(), [prise = std::move(prise_), voie = voie_] { prise->detruis(); });
}

std::string Capture::prepare(const std::vector<std::uint32_t>& objets) {
    // Set before the first platform call, so that a failed `cree` is still taken down.
    entame_ = true;
    if (const auto statut = prise_->cree(objets); statut != 0) throw ErreurCapture::creationTap(statut);
    tap_ = true;
    objets_ = {objets.begin(), objets.end()};
    AuralinPlateforme::FormatPrise format;
    if (const auto statut = prise_->litFormat(format); statut != 0) throw ErreurCapture::lectureFormat(statut);
    if (!accepte(format)) throw refus(format);
    if (const auto statut = prise_->ouvreLecture(format); statut != 0) throw ErreurCapture::agregat(statut);
    // The same object went through `ouvreLecture`, so it is tested again before its rate and
    // channels reach `voie_`.
    if (!accepte(format)) throw refus(format);
    frequence_ = format.frequence;
    voie_->regleFormat(format.canaux, format.frequence);
    return texteEntier(static_cast<std::int64_t>(format.frequence)) + " Hz, " + texteEntier(format.canaux) +
           " canaux, " + texteEntier(format.bits) + " bits, " + (format.entrelace ? "entrelacé" : "non entrelacé");
}

void Capture::lance(bool ecriture) {
    // Set before the reading starts, so that the first cycle already finds the chosen mode.
    voie_->ecriture(ecriture);
    if (const auto statut = prise_->demarre(*voie_); statut != 0) throw ErreurCapture::fonctionLecture(statut);
    if (const auto statut = prise_->saisis(); statut != 0) throw ErreurCapture::demarrage(statut);
}

std::vector<std::uint32_t> Capture::changeProcessus(const std::vector<std::uint32_t>& objets) {
    if (!tap_) throw ErreurCapture::pasDeTap();
    std::vector<std::uint32_t> tenus;
    if (const auto statut = prise_->cible(objets, tenus); statut != 0)
        throw ErreurCapture::changementProcessus(statut);
    // Keeps what was asked for, without duplicates ({7, 7, 9} gives {7, 9}); `tenus` is what the
    // platform reports. A failure above leaves the former set.
    objets_ = {objets.begin(), objets.end()};
    return tenus;
}

void Capture::arrete() noexcept {
    if (!entame_) return;
    // The rooms are done with the recording from here: the teardown's own wait (the apps moved back, the sink
    // unloaded) is no stop of it.
    voie_->termine();
    prise_->detruis();
    entame_ = false;
    tap_ = false;
}

} // namespace Auralin
