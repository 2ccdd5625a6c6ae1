/*
 * Turns each recorded run into stereo, passes it to the sender and keeps the figures that
 * `compteurs` reports. On the audio thread `recois` dates the run with `noteArrivee`, converts it,
 * writes it or sets it aside, then hands it to `mesure`; `saute` matches the frames a server drop
 * announces against the silence that `noteArrivee` left in `silenceArret_`. `regleFormat` has to
 * come first, since it sets plain fields that the audio thread reads without synchronisation.
 * `compteurs` adds to the recorded stops the one still going on.
 */
#include "app/CaptureApp/VoieCapture.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace Auralin {

namespace {

// The recording tells what the server dropped at its next timing update, within 2 s (`PriseSon`); a loaded
// machine adds to that.
constexpr Duree delaiSauts = std::chrono::seconds(3);

} // namespace

VoieCapture::VoieCapture(std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi)
    : envoi_(std::move(envoi)), entrelace_(std::make_unique<float[]>(2 * imagesMax)) {}

void VoieCapture::regleFormat(std::uint32_t canaux, double frequence) noexcept {
    canaux_ = canaux;
    frequence_ = frequence;
    // The window counts samples of both channels, so 48000 Hz gives 96000; the floor of 2, one
    // stereo frame, keeps a rate of zero from giving an empty window.
    echantillonsParFenetre_ = std::max<std::int64_t>(2 * static_cast<std::int64_t>(frequence), 2);
}

void VoieCapture::recois(const void* donnees, std::size_t octets) noexcept {
    if (donnees == nullptr || octets == 0) return;
    appels_.fetch_add(1, std::memory_order_relaxed);
    // Dated before `ecritureOuverte_` is tested, so runs that are set aside keep the last arrival
    // fresh and reopening does not count the closed time as a stop.
    noteArrivee(HorlogeContinue::now());

    const auto* echantillons = static_cast<const float*>(donnees);
    const std::uint32_t canaux = std::max<std::uint32_t>(canaux_, 1);
    // The division drops a partial frame: 20 bytes of stereo floats make 2 frames. The floor of 1
    // on the channels keeps the divisor above zero.
    const auto disponibles = static_cast<std::int64_t>(octets / (sizeof(float) * canaux));
    const float* stereo = echantillons;
    std::int64_t images = disponibles;
    if (canaux != 2) {
        // `entrelace_` has room for `imagesMax` frames: of 20000 mono frames 16384 are copied, and
        // the other 3616 count as lost if writing is open.
        images = std::min(disponibles, imagesMax);
        float* sortie = entrelace_.get();
        for (std::int64_t i = 0; i < images; ++i) {
            const float* image = echantillons + i * canaux;
            sortie[2 * i] = image[0];
            sortie[2 * i + 1] = canaux == 1 ? image[0] : image[1];
        }
        stereo = sortie;
    }

    if (ecritureOuverte_.load(std::memory_order_acquire)) {
        if (disponibles > images) perds(imagesAuDelaDeLaCopie_, disponibles - images);
        if (images == 0) return;
        const auto avant = HorlogeContinue::now();
        const auto prises = envoi_->ecrit(stereo, images);
        const auto duree = std::chrono::duration_cast<std::chrono::nanoseconds>(HorlogeContinue::now() - avant);
        imagesEcrites_.fetch_add(prises, std::memory_order_relaxed);
        if (prises < images) perds(imagesRefuseesParLEnvoi_, images - prises);
        if (duree.count() > nanosecondesMax_.load(std::memory_order_relaxed))
            nanosecondesMax_.store(duree.count(), std::memory_order_relaxed);
    } else {
        // Counts `disponibles` and not `images`, so that frames beyond the copy's limit are set
        // aside here too.
        imagesEcartees_.fetch_add(disponibles, std::memory_order_relaxed);
    }
    // Metering goes on while writing is closed, so the level stays current.
    if (images > 0) mesure(stereo, images);
}

// The two additions are separate, so a reader may see the cause ahead of the total. `saute` does
// not come through here, because its two amounts can differ.
void VoieCapture::perds(std::atomic<std::int64_t>& cause, std::int64_t images) noexcept {
    cause.fetch_add(images, std::memory_order_relaxed);
    imagesPerdues_.fetch_add(images, std::memory_order_relaxed);
}

void VoieCapture::saute(std::size_t images) noexcept {
    const auto sautees = static_cast<std::int64_t>(images);
    if (!ecritureOuverte_.load(std::memory_order_acquire)) {
        imagesEcartees_.fetch_add(sautees, std::memory_order_relaxed);
        return;
    }
    // What the server dropped while the recording was stopped is already the stop's silence.
    std::int64_t pendantArret = 0;
    // With 4000 frames of silence left and 5000 announced, 4000 are matched and 1000 are lost,
    // while the skipped count takes the full 5000. The subtraction below uses the match up, so a
    // later announcement cannot claim it again.
    if (HorlogeContinue::now() - finArret_ <= delaiSauts) pendantArret = std::min(sautees, silenceArret_);
    silenceArret_ -= pendantArret;
    imagesPerdues_.fetch_add(sautees - pendantArret, std::memory_order_relaxed);
    imagesSauteesParLeServeur_.fetch_add(sautees, std::memory_order_relaxed);
}

void VoieCapture::noteArrivee(Instant arrivee) noexcept {
    // Past the reading's end the counts stand as they were then.
    if (fin_.load(std::memory_order_relaxed) != aucun) return;
    const auto instant = arrivee.time_since_epoch().count();
    const auto precedente = derniereArrivee_.load(std::memory_order_relaxed);
    Duree arret{};
    if (precedente != aucun && ecritureOuverte_.load(std::memory_order_acquire)) {
        if (const auto attente = Duree(instant - precedente); attente > AuralinAirPlay::EnvoiAudio::arretEntree) {
            const auto silence = std::chrono::duration<double>(attente - AuralinAirPlay::EnvoiAudio::arretEntree);
            // Half a second beyond the threshold at 48000 Hz is 24000 frames. This replaces
            // whatever an earlier stop left unmatched.
            silenceArret_ = std::llround(silence.count() * frequence_);
            finArret_ = arrivee;
            // The whole wait is kept here; `compteurs` takes the threshold off once for each stop.
            arret = attente;
        }
    }
    // The odd number is stored before the fields and the release fence holds that order: a reader
    // that sees one of the new fields also finds the sequence moved. With a single writer, plain
    // loads and stores do without atomic additions.
    const auto sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    derniereArrivee_.store(instant, std::memory_order_relaxed);
    if (arret > Duree::zero()) {
        arrets_.store(arrets_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        dureeArrets_.store(dureeArrets_.load(std::memory_order_relaxed) + arret.count(), std::memory_order_relaxed);
    }
    sequence_.store(sequence + 2, std::memory_order_release);
}

// The clock is read inside the record's reading: an arrival written after it makes the reading start again,
// so that a stop going on is never counted with runs that came since.
VoieCapture::Arrets VoieCapture::lisArrets() const noexcept {
    for (;;) {
        const auto sequence = sequence_.load(std::memory_order_acquire);
        if (sequence % 2 == 1) {
            std::this_thread::yield();
            continue;
        }
        const Arrets arrets{.derniereArrivee = derniereArrivee_.load(std::memory_order_relaxed),
                            .nombre = arrets_.load(std::memory_order_relaxed),
                            .duree = dureeArrets_.load(std::memory_order_relaxed),
                            .maintenant = HorlogeContinue::now().time_since_epoch().count()};
        // Keeps the field reads above ahead of the second look at the sequence; without it a torn
        // record could pass for a whole one.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == sequence) return arrets;
    }
}

void VoieCapture::termine() noexcept {
    // Nothing sets this back to `aucun`, so from here on `noteArrivee` leaves the record as it is.
    fin_.store(HorlogeContinue::now().time_since_epoch().count(), std::memory_order_relaxed);
}

void VoieCapture::mesure(const float* echantillons, std::int64_t images) noexcept {
    float plusGrand = 0;
    for (std::int64_t i = 0; i < 2 * images; ++i) {
        const double x = echantillons[i];
        sommeCarres_ += x * x;
        plusGrand = std::max(plusGrand, std::fabs(echantillons[i]));
    }
    // Unlike the power, the peak is not reset with the window.
    if (plusGrand > creteCapture_) {
        creteCapture_ = plusGrand;
        crete_.store(plusGrand, std::memory_order_relaxed);
    }
    echantillons_ += 2 * images;
    // A window closes at the end of a run, so it may overrun: runs of 1024 frames pass 96000
    // samples at the 47th, with 96256. The mean is therefore taken over the real count.
    if (echantillons_ >= echantillonsParFenetre_) {
        puissance_.store(sommeCarres_ / static_cast<double>(echantillons_), std::memory_order_relaxed);
        sommeCarres_ = 0;
        echantillons_ = 0;
    }
}

CompteursCapture VoieCapture::compteurs(double frequence) const noexcept {
    const double puissance = puissance_.load(std::memory_order_relaxed);
    const double crete = crete_.load(std::memory_order_relaxed);
    const auto lus = lisArrets();
    auto arrets = lus.nombre;
    auto duree = Duree(lus.duree);
    const auto fin = fin_.load(std::memory_order_relaxed);
    Duree enCours{};
    // `noteArrivee` records a stop only when the next run arrives, so one in progress is added
    // here, to local copies. After `termine` it still counts, up to that end, but is no longer
    // reported as going on.
    if (lus.derniereArrivee != aucun && ecritureOuverte_.load(std::memory_order_relaxed)) {
        const auto jusqua = fin != aucun ? fin : lus.maintenant;
        if (const auto attente = Duree(jusqua - lus.derniereArrivee);
            attente > AuralinAirPlay::EnvoiAudio::arretEntree) {
            ++arrets;
            duree += attente;
            if (fin == aucun) enCours = attente;
        }
    }
    // If the threshold were 100 ms, two stops lasting 1 s together would leave 0.8 s of silence,
    // or 38400 frames at 48000 Hz.
    const auto silence =
        std::chrono::duration<double>(duree - arrets * AuralinAirPlay::EnvoiAudio::arretEntree);
    const auto sansEnregistrement = std::llround(silence.count() * frequence);
    // `puissance` is a mean square and `crete` an amplitude, hence the factors 10 and 20: a peak
    // of 0.5 gives about -6 dBFS. Zero has no logarithm and reads as -200.
    return {.frequence = frequence,
            .appels = appels_.load(std::memory_order_relaxed),
            .imagesEcrites = imagesEcrites_.load(std::memory_order_relaxed),
            .imagesPerdues = imagesPerdues_.load(std::memory_order_relaxed) + sansEnregistrement,
            .imagesEcartees = imagesEcartees_.load(std::memory_order_relaxed),
            .imagesSauteesParLeServeur = imagesSauteesParLeServeur_.load(std::memory_order_relaxed),
            .imagesRefuseesParLEnvoi = imagesRefuseesParLEnvoi_.load(std::memory_order_relaxed),
            .imagesAuDelaDeLaCopie = imagesAuDelaDeLaCopie_.load(std::memory_order_relaxed),
            .imagesSansEnregistrement = sansEnregistrement,
            .arretsEnregistrement = arrets,
            .dureeArrets = duree,
            .arretEnCours = enCours,
            .dureeMaxEcritMicrosecondes =
                static_cast<double>(nanosecondesMax_.load(std::memory_order_relaxed)) / 1000.0,
            .niveauDBFS = puissance > 0 ? 10 * std::log10(puissance) : -200,
            .crete = crete,
            .creteDBFS = crete > 0 ? 20 * std::log10(crete) : -200};
}

} // namespace Auralin
