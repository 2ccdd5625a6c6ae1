/*
 * Reads players' properties and sends them commands over the session bus, as coroutines that
 * return either data or an error value. A public call normally moves to `serie_`, takes the turn
 * of its app and fetches all Player properties in one GetAll, which is why a command can be turned
 * down without being sent. `lis` then maps the dictionary to the four-character codes the caller
 * asked for, reading a local artwork file on the blocking executor. Time limits start once the
 * turn is taken, so waiting behind another call does not shorten them.
 */
#include "app/EnEcoute/ExpediteurAppleEvents.hpp"

#include "airplay/Commun/NomJournal.hpp"
#include "app/EnEcoute/AdresseFichier.hpp"
#include "app/EnEcoute/CodeQuatreCaracteres.hpp"
#include "app/EnEcoute/ErreursMpris.hpp"
#include "app/EnEcoute/ProprietesMpris.hpp"
#include "fondation/Acteur.hpp"
#include "fondation/Echeance.hpp"
#include "plateforme/FichierRegulier.hpp"

#include <algorithm>
#include <array>

namespace Auralin {

namespace {

using AuralinPlateforme::BusSession;
using AuralinPlateforme::DictionnaireDBus;
namespace DaemonDBus = AuralinPlateforme::DaemonDBus;
namespace ErreursDBus = AuralinPlateforme::ErreursDBus;

// What the bus answers a call left without a reply, and a question about a name nobody holds.
constexpr std::string_view sansReponse = "org.freedesktop.DBus.Error.NoReply";
constexpr std::string_view sansProprietaire = "org.freedesktop.DBus.Error.NameHasNoOwner";

// What is left of the time until `echeance`, never less than nothing.
Duree reste(Instant echeance) { return std::max(Duree::zero(), echeance - HorlogeContinue::now()); }

ValeurAE texteOuRien(const std::optional<std::string>& texte) {
    return texte ? ValeurAE::texte(*texte) : ValeurAE::rien();
}

// PlaybackStatus as the state codes the tracker reads.
ValeurAE etatCode(const std::optional<std::string>& etat) {
    // An absent status equals none of these words and ends as `rien`, like an unknown one. The
    // codes for playing and paused differ only by the case of their last letter.
    if (etat == "Playing") return ValeurAE::enumeration(codeQuatre("kPSP"));
    if (etat == "Paused") return ValeurAE::enumeration(codeQuatre("kPSp"));
    if (etat == "Stopped") return ValeurAE::enumeration(codeQuatre("kPSS"));
    return ValeurAE::rien();
}

// A value of another kind than the one asked is nothing usable.
ValeurAE duGenre(ValeurAE valeur, GenreValeurAE genre) {
    switch (genre) {
    case GenreValeurAE::texte:
        return valeur.commeTexte() ? valeur : ValeurAE::rien();
    case GenreValeurAE::enumeration:
        return valeur.commeEnumeration() ? valeur : ValeurAE::rien();
    case GenreValeurAE::donnees:
        break;
    }
    // Empty data counts as no value, so a zero-byte artwork file reads as `rien` and not as an
    // image.
    return valeur.commeDonnees() && !valeur.commeDonnees()->empty() ? valeur : ValeurAE::rien();
}

// Each command's Player method, and the property that says whether the player can take it now.
struct MethodeMpris {
    const char* methode;
    const char* capacite;
};
// Rows are picked by the numeric value of `CommandeAE`, so they must follow the order of its
// enumerators, and a new command needs its own row.
constexpr std::array<MethodeMpris, 3> methodes{{{"Pause", "CanPause"}, {"Play", "CanPlay"}, {"Next", "CanGoNext"}}};
const MethodeMpris& methodeMpris(CommandeAE commande) { return methodes[static_cast<std::size_t>(commande)]; }

} // namespace

ExpediteurAppleEvents::ExpediteurAppleEvents(std::shared_ptr<BusSession> bus, asio::any_io_executor executeur,
                                             asio::any_io_executor executeurBloquant, TableIdentites table,
                                             Journal journal, std::shared_ptr<TextesCoupes> coupes)
    : bus_(std::move(bus)), serie_(nouvelleSerie(executeur)),
      executeurBloquant_(std::move(executeurBloquant)), table_(std::move(table)),
      journal_(std::move(journal)), coupes_(std::move(coupes)) {}

asio::awaitable<BusSession::Reponse> ExpediteurAppleEvents::appelleLecteur(BusSession::Appel appel,
                                                                           Instant echeance) {
    const auto destination = appel.destination;
    auto reponse = co_await bus_->appelle(std::move(appel), reste(echeance));
    // A successful reply has no error, so it differs from NoReply too and returns here along with
    // every other error.
    if (reponse.erreur != sansReponse) co_return reponse;
    // The bus answers NoReply for a player that does not answer, and for one that left the bus during the
    // call, once it has let go of its name: a player quitting then is closed, not silent.
    BusSession::Appel proprietaire{DaemonDBus::nom, DaemonDBus::chemin, DaemonDBus::nom, "GetNameOwner",
                                   {destination}, "s"};
    auto verification = co_await bus_->appelle(std::move(proprietaire), reste(echeance));
    // Only a confirmed missing owner replaces the first reply; if the check ends in any other way,
    // the NoReply stands and reads as a time-out. The replacement makes `lisProprietes` go on to
    // the app's next suffix.
    co_return verification.erreur == sansProprietaire ? verification : reponse;
}

asio::awaitable<ExpediteurAppleEvents::ResultatProprietes> ExpediteurAppleEvents::lisProprietes(AppEnEcoute app,
                                                                                              Instant echeance) {
    // What comes back for an app with no suffix, since the loop then never runs.
    std::string derniere = ErreursDBus::deconnecte;
    // All suffixes share one deadline: if the first name took 0.5 s of a 2 s read to turn out
    // ownerless, the second has 1.5 s left.
    for (const auto& suffixe : table_.de(app).suffixesMpris) {
        BusSession::Appel appel{"org.mpris.MediaPlayer2." + suffixe, Mpris::chemin, "org.freedesktop.DBus.Properties",
                                "GetAll", {Mpris::interfaceLecteur}, "a{sv}"};
        auto reponse = co_await appelleLecteur(std::move(appel), echeance);
        if (!reponse.erreur) {
            const auto* valeurs = reponse.valeurs.front().dictionnaire();
            co_return Proprietes{"org.mpris.MediaPlayer2." + suffixe, *valeurs};
        }
        derniere = *reponse.erreur;
        // Only a name without owner sends us on to the next player of the app.
        if (sensErreurMpris(derniere) != SensErreurMpris::sansProcessus) break;
    }
    co_return derniere;
}

asio::awaitable<ValeurAE> ExpediteurAppleEvents::pochetteEnFichier(const std::string& adresse, AppEnEcoute app) {
    const auto chemin = cheminDepuisAdresseFichier(adresse);
    if (!chemin) co_return ValeurAE::rien();
    // The path is the player's to name: a linked folder on it could lead the read to a private file.
    auto lecteur = [chemin = *chemin]() -> asio::awaitable<AuralinPlateforme::FichierLu> {
        co_return AuralinPlateforme::litFichierRegulier(chemin, taillePochetteMaximale,
                                                        AuralinPlateforme::LiensRefuses::cheminEntier);
    };
    // Runs on the blocking executor so that disk access does not hold up `serie_`.
    const auto lu = co_await entre(executeurBloquant_, lecteur());
    if (lu.contenu) co_return ValeurAE::donnees(ValeurAE::Octets(lu.contenu->begin(), lu.contenu->end()));
    if (journal_)
        journal_("pochette " + std::string(cle(app)) + " : fichier refusé, " + lu.raison() + " : " +
                 AuralinAirPlay::Journal::nomBorne(chemin->string()));
    co_return ValeurAE::rien();
}

asio::awaitable<ValeurAE> ExpediteurAppleEvents::reponse(const LectureAE& lecture, const DictionnaireDBus& valeurs,
                                                         AppEnEcoute app) {
    const ProprietesMpris proprietes(valeurs);
    using Objet = LectureAE::Chemin::Objet;
    // A code that does not belong to its object leaves `valeur` at `rien`. "ID  " needs its two
    // trailing spaces to make four characters, and gives the same identifier as "pPIS"; "aUrl"
    // gives the artwork address as text, where "pRaw" loads the file behind it.
    const auto [objet, code] = lecture.chemin;
    ValeurAE valeur = ValeurAE::rien();
    if (objet == Objet::application && code == codeQuatre("pPlS")) {
        valeur = etatCode(proprietes.etat());
    } else if (objet == Objet::morceauCourant) {
        if (code == codeQuatre("pnam"))
            valeur = texteOuRien(proprietes.titre());
        else if (code == codeQuatre("pArt"))
            valeur = texteOuRien(proprietes.artiste());
        else if (code == codeQuatre("pAlb"))
            valeur = texteOuRien(proprietes.album());
        else if (code == codeQuatre("ID  ") || code == codeQuatre("pPIS"))
            valeur = texteOuRien(proprietes.identifiant());
        else if (code == codeQuatre("aUrl"))
            valeur = texteOuRien(proprietes.adressePochette());
    } else if (objet == Objet::premierePochette && code == codeQuatre("pRaw")) {
        // Local players give their artwork as a file rather than as bytes.
        if (const auto adresse = proprietes.adressePochette()) valeur = co_await pochetteEnFichier(*adresse, app);
    }
    co_return duGenre(std::move(valeur), lecture.genre);
}

asio::awaitable<ExpediteurAppleEvents::ResultatLecture>
ExpediteurAppleEvents::lis(std::vector<LectureAE> lectures, AppEnEcoute app, std::int32_t /*pid*/) {
    // The captures live in the closure, not in the coroutine's frame, so `corps` must stay alive
    // until the body has ended; the `co_await` at the end keeps it so, here and in the methods
    // below.
    auto corps = [this, lectures = std::move(lectures), app]() -> asio::awaitable<ResultatLecture> {
        auto tour = co_await tourDe(app).prends();
        if (!tour) co_return ErreurEnEcoute::delaiDepasse(app);
        auto proprietes = co_await lisProprietes(app, echeanceDans(delaiLecture));
        // Stays empty after an error of the player's own, and the loop below still gives one
        // answer per read: six reads, six `rien`.
        DictionnaireDBus valeurs;
        if (auto* erreur = std::get_if<std::string>(&proprietes)) {
            // Reads are lenient: an error of the player's own leaves every property without a value.
            if (sensErreurMpris(*erreur) != SensErreurMpris::autre) co_return erreurEnEcoute(app, *erreur);
        } else {
            auto& lues = std::get<Proprietes>(proprietes);
            // Must come before the move below, which takes away the dictionary that `note` is
            // given.
            if (coupes_) coupes_->note(lues.destination, ProprietesMpris(lues.valeurs));
            valeurs = std::move(lues.valeurs);
        }
        // Answers are awaited one at a time, so answer i belongs to read i. An artwork file is
        // read here, within the app's turn but outside the 2 s, which bound the bus calls alone.
        std::vector<ValeurAE> reponses;
        for (const auto& lecture : lectures)
            reponses.push_back(co_await reponse(lecture, valeurs, app));
        co_return reponses;
    };
    co_return co_await entre(serie_, corps());
}

asio::awaitable<std::optional<ErreurEnEcoute>> ExpediteurAppleEvents::envoie(CommandeAE commande, AppEnEcoute app) {
    // One deadline covers both the property read and the command: if the read took 1 s, the player
    // has 2 s left to answer.
    const auto echeance = echeanceDans(delaiCommande);
    auto proprietes = co_await lisProprietes(app, echeance);
    if (auto* erreur = std::get_if<std::string>(&proprietes)) co_return erreurEnEcoute(app, *erreur);
    const auto& [destination, valeurs] = std::get<Proprietes>(proprietes);
    const ProprietesMpris lues(valeurs);
    // Tested before the command's own property, so a player that refuses both is reported as
    // `pilotageImpossible`.
    if (lues.capacite("CanControl") == false) co_return ErreurEnEcoute::pilotageImpossible(app);
    if (lues.capacite(methodeMpris(commande).capacite) == false)
        co_return ErreurEnEcoute::appleEvent(app, codeCommandeNonGeree);
    // Goes to the name that answered the read, so the player commanded is the one whose properties
    // were checked, even if it is the app's second suffix.
    BusSession::Appel appel{destination, Mpris::chemin, Mpris::interfaceLecteur, methodeMpris(commande).methode,
                            {}, ""};
    auto reponse = co_await appelleLecteur(std::move(appel), echeance);
    if (reponse.erreur) co_return erreurEnEcoute(app, *reponse.erreur);
    co_return std::nullopt;
}

asio::awaitable<std::optional<ErreurEnEcoute>>
ExpediteurAppleEvents::commande(CommandeAE commande, AppEnEcoute app, std::int32_t /*pid*/, bool /*demande*/) {
    if (!estPilotable(app)) co_return ErreurEnEcoute::pilotageImpossible(app);
    auto corps = [this, commande, app]() -> asio::awaitable<std::optional<ErreurEnEcoute>> {
        auto tour = co_await tourDe(app).prends();
        if (!tour) co_return ErreurEnEcoute::delaiDepasse(app);
        co_return co_await envoie(commande, app);
    };
    co_return co_await entre(serie_, corps());
}

asio::awaitable<std::optional<ErreurEnEcoute>>
ExpediteurAppleEvents::verifieAutorisation(AppEnEcoute app, std::int32_t /*pid*/, bool /*demande*/) {
    // Sends no command: it waits for the same turn as reads and has the same 2 s, but unlike `lis`
    // it gives back an error of the player's own instead of passing over it.
    auto corps = [this, app]() -> asio::awaitable<std::optional<ErreurEnEcoute>> {
        auto tour = co_await tourDe(app).prends();
        if (!tour) co_return ErreurEnEcoute::delaiDepasse(app);
        auto proprietes = co_await lisProprietes(app, echeanceDans(delaiLecture));
        if (auto* erreur = std::get_if<std::string>(&proprietes)) co_return erreurEnEcoute(app, *erreur);
        if (ProprietesMpris(std::get<Proprietes>(proprietes).valeurs).capacite("CanControl") == false)
            co_return ErreurEnEcoute::pilotageImpossible(app);
        co_return std::nullopt;
    };
    co_return co_await entre(serie_, corps());
}

} // namespace Auralin
