#include "app/CaptureApp/RestesPlantage.hpp"

#include "fondation/Nombres.hpp"
#include "plateforme/PrisePulse.hpp"
#include "plateforme/TravailleurPulse.hpp"

#include <asio/post.hpp>

#include <future>
#include <memory>

namespace Auralin {

namespace {

std::string nettoieEtDecris() {
    int erreur = 0;
    const auto nettoyes = AuralinPlateforme::PrisePulse::nettoieRestes(erreur);
    if (!nettoyes) return "capture : restes d'un plantage non cherchés, serveur de son injoignable (erreur " +
                          texteEntier(erreur) + ")";
    if (nettoyes->puits == 0 && nettoyes->flux == 0) return "capture : aucun reste d'un plantage";
    return "capture : restes d'un plantage nettoyés, " + texteEntier(static_cast<std::int64_t>(nettoyes->puits)) +
           " sortie(s) de capture retirée(s), " + texteEntier(static_cast<std::int64_t>(nettoyes->flux)) +
           " flux rendu(s) à leur sortie";
}

} // namespace

std::string nettoieRestesPlantage(Duree borne) {
    auto travail = std::make_shared<std::packaged_task<std::string()>>(&nettoieEtDecris);
    auto ligne = travail->get_future();
    asio::post(AuralinPlateforme::travailleurPulse(), [travail] { (*travail)(); });
    if (ligne.wait_for(borne) != std::future_status::ready)
        return "capture : restes d'un plantage pas encore nettoyés après " +
               texteFixe(std::chrono::duration<double>(borne).count(), 0, 2) +
               " s, le serveur de son tarde (le nettoyage continue)";
    return ligne.get();
}

} // namespace Auralin
