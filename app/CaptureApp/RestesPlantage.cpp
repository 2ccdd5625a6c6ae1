/*
 * Runs a clean-up of capture sinks on another thread and gives back one line for the log within a
 * bounded wait. `nettoieEtDecris` calls the `PrisePulse` clean-up it is given and words the
 * result, a future carries that line back, and `ligneSous` returns it or a line saying it is late.
 * The two public functions differ in the thread they use and in their words.
 */
#include "app/CaptureApp/RestesPlantage.hpp"

#include "fondation/Nombres.hpp"
#include "plateforme/PrisePulse.hpp"
#include "plateforme/TravailleurPulse.hpp"

#include <asio/post.hpp>

#include <future>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

namespace Auralin {

namespace {

using AuralinPlateforme::PrisePulse;

// The words of a clean-up's line in the application log.
struct MotsNettoyage {
    // Used when the server cannot be reached, and also when the clean-up's own thread cannot be
    // started.
    std::string_view nonFait;
    std::string_view rien;
    std::string_view fait;
    std::string_view enRetard;
};

constexpr MotsNettoyage motsPlantage{"restes d'un plantage non cherchés", "aucun reste d'un plantage",
                                     "restes d'un plantage nettoyés",
                                     "restes d'un plantage pas encore nettoyés"};
constexpr MotsNettoyage motsCeProgramme{"captures en cours non rendues", "aucune capture en cours",
                                        "captures en cours rendues", "captures en cours pas encore rendues"};

std::string nettoieEtDecris(std::optional<PrisePulse::RestesNettoyes> (*nettoyage)(int& erreur),
                            const MotsNettoyage& mots) {
    int erreur = 0;
    // `erreur` is reported only when no result comes back. Otherwise the counts decide: 0 and 0
    // gives `rien`, while 1 sink and 0 streams gives `fait` with both numbers.
    const auto nettoyes = nettoyage(erreur);
    if (!nettoyes)
        return "capture : " + std::string(mots.nonFait) + ", serveur de son injoignable (erreur " +
               texteEntier(erreur) + ")";
    if (nettoyes->puits == 0 && nettoyes->flux == 0) return "capture : " + std::string(mots.rien);
    return "capture : " + std::string(mots.fait) + ", " +
           texteEntier(static_cast<std::int64_t>(nettoyes->puits)) + " sortie(s) de capture retirée(s), " +
           texteEntier(static_cast<std::int64_t>(nettoyes->flux)) + " flux rendu(s) à leur sortie";
}

// The clean-up's line once it is over, or `borne` later the line that says it is late.
std::string ligneSous(std::future<std::string>& ligne, Duree borne, const MotsNettoyage& mots,
                      std::string_view apresRetard) {
    // Leaving on a timeout does not block: the future of a `packaged_task`, unlike one from
    // `std::async`, does not wait in its destructor.
    if (ligne.wait_for(borne) != std::future_status::ready)
        return "capture : " + std::string(mots.enRetard) + " après " +
               texteFixe(std::chrono::duration<double>(borne).count(), 0, 2) + " s, le serveur de son tarde" +
               std::string(apresRetard);
    return ligne.get();
}

} // namespace

std::string nettoieRestesPlantage(Duree borne) {
    // Shared with the posted handler, so the task outlives this function when the wait runs out
    // first.
    auto travail = std::make_shared<std::packaged_task<std::string()>>([] {
        return nettoieEtDecris([](int& erreur) { return PrisePulse::nettoieRestes(erreur); }, motsPlantage);
    });
    auto ligne = travail->get_future();
    asio::post(AuralinPlateforme::travailleurPulse(), [travail] { (*travail)(); });
    return ligneSous(ligne, borne, motsPlantage, " (le nettoyage continue)");
}

std::string rendsCapturesDeCeProgramme(Duree borne) {
    std::packaged_task<std::string()> travail(
        [] { return nettoieEtDecris(&PrisePulse::nettoieLesNotres, motsCeProgramme); });
    // Taken before the task is moved into the thread. The task captures nothing of this frame,
    // which may be gone before the detached thread ends.
    auto ligne = travail.get_future();
    try {
        // Left to itself past the bound: the process ends without waiting for it.
        std::thread(std::move(travail)).detach();
    } catch (const std::system_error& erreur) {
        return "capture : " + std::string(motsCeProgramme.nonFait) + ", fil impossible (" + erreur.what() +
               ")";
    }
    return ligneSous(ligne, borne, motsCeProgramme, "");
}

} // namespace Auralin
