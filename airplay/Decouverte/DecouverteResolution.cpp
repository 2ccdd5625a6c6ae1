/*
 * Finds a device's address, then reads its information, each as a coroutine bounded by the
 * caller's delay. An unresolved service yields no address; a read that fails with an ErreurAirPlay
 * is logged and returned as a value. The read connects, sends, closes and only then decodes.
 */
#include "airplay/Decouverte/DecouverteResolution.hpp"

#include "airplay/Commun/Journal.hpp"
#include "fondation/RepriseUnique.hpp"
#include "airplay/Plist/PlistBinaire.hpp"
#include "airplay/Rtsp/ClientRTSP.hpp"
#include "airplay/Transport/ConnexionTCP.hpp"
#include "fondation/Delai.hpp"
#include "plateforme/ResolutionBonjour.hpp"

#include <asio/this_coro.hpp>

#include <memory>

namespace AuralinAirPlay::DecouverteResolution {
namespace {

void journalise(const ErreurAirPlay& erreur, const std::string& nom, const AdresseEnceinte& adresse) {
    Journal::detail("decouverte", [&] {
        // The log escapes control characters, so a name from the network stays on its line.
        auto ligne = "« " + nom + " » (" + adresse.hote + ") : GET /info ";
        if (erreur.cas() == ErreurAirPlay::Cas::annulee) return ligne + "abandonné";
        return ligne + "sans réponse utilisable : " + erreur.description();
    });
}

} // namespace

asio::awaitable<std::optional<AdresseEnceinte>> resous(AuralinPlateforme::PointBonjour point, Auralin::Duree delai) {
    using Issue = std::optional<AdresseEnceinte>;
    // Shared with the callback, which keeps its own hold on it and so does not depend on this
    // coroutine's frame.
    auto reprise = std::make_shared<Auralin::RepriseUnique<Issue>>();
    AuralinPlateforme::ResolutionBonjour resolution(
        std::move(point), [reprise](std::optional<AuralinPlateforme::AdresseIPv4> adresse) {
            reprise->reprend(adresse ? Issue(AdresseEnceinte{adresse->hote, adresse->port}) : std::nullopt);
        });
    // The deadline and the caller's cancellation both end the wait with "none"; leaving this scope
    // abandons the resolution.
    auto attente = reprise->attends(std::nullopt);
    auto issue = co_await Auralin::avecDelai(delai, std::move(attente));
    // Two layers are flattened here: the outer one is empty when the wait gave no result in time,
    // the inner one when the resolution found no address.
    co_return issue ? *issue : std::nullopt;
}

asio::awaitable<DecouverteLecture> litInfo(AdresseEnceinte adresse, std::string nom, Auralin::Duree delai) {
    std::shared_ptr<ConnexionTCP> connexion;
    try {
        // A copy is given away because the log line still needs the host if opening fails.
        auto hote = adresse.hote;
        connexion = co_await ConnexionTCP::ouvre(std::move(hote), adresse.port, delai);
    } catch (const ErreurAirPlay& erreur) {
        journalise(erreur, nom, adresse);
        co_return DecouverteLecture::injoignable(erreur);
    }
    // Keeps the error past the handler: co_await is not allowed inside a catch block, and the
    // connection has yet to be closed.
    std::optional<ErreurAirPlay> echec;
    ReponseRTSP reponse;
    try {
        ClientRTSP client(co_await asio::this_coro::executor, connexion, std::string(ClientRTSP::agentParDefaut));
        auto requete = RequeteRTSP::info();
        reponse = co_await client.envoie(std::move(requete), delai, false);
    } catch (const ErreurAirPlay& erreur) {
        echec = erreur;
    }
    // Reached after an answer and after a caught ErreurAirPlay alike, so both paths close the
    // connection.
    co_await connexion->ferme(std::nullopt);
    if (!echec) {
        try {
            co_return DecouverteLecture::lue(
                DecouverteInfo(PlistBinaire::decode(reponse.corps), static_cast<std::int64_t>(reponse.corps.size())));
        } catch (const ErreurAirPlay& erreur) {
            // An undecodable body counts as muette, not injoignable, since the connection did
            // open.
            echec = erreur;
        }
    }
    // Success has already returned, so echec holds a value here, from the request or from the
    // decoding.
    journalise(*echec, nom, adresse);
    co_return DecouverteLecture::muette(*echec);
}

} // namespace AuralinAirPlay::DecouverteResolution
