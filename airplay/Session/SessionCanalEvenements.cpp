/*
 * Runs the channel on which the speaker sends requests and this side answers them. The connection
 * is opened, given its cipher, wrapped in a channel and then started, in that order. A single
 * reader task cuts the received bytes into requests and has each one classified, counted, perhaps
 * logged, and answered before the next is taken. Counters, task handle, closing flag and log
 * limiter sit behind one mutex, which is released before any network wait. A failed read or send
 * ends the reader, which then records who closed the channel.
 */
#include "airplay/Session/SessionCanalEvenements.hpp"

#include "airplay/Appairage/AppairageCanalChiffre.hpp"
#include "airplay/Commun/Journal.hpp"
#include "airplay/Plist/PlistBinaire.hpp"
#include "airplay/Rtsp/LecteurMessagesRTSP.hpp"
#include "airplay/Rtsp/ReponseRTSP.hpp"
#include "fondation/Caracteres.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <utility>

namespace AuralinAirPlay {

namespace {

constexpr std::size_t longueurMaxNature = 40;

// Letters and digits only, accents written as combining marks included, and nothing else.
bool estUnMot(std::string_view texte) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    for (std::int32_t i = 0; i < taille;) {
        // Read before U8_NEXT moves the index: a combining mark is accepted after another
        // character but not as the first one.
        const bool premier = i == 0;
        UChar32 c;
        U8_NEXT(octets, i, taille, c);
        // U8_NEXT gives a negative value for malformed UTF-8, so such text is never taken for a
        // word.
        if (c < 0) return false;
        const bool marque = (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
        if (!(u_isalpha(c) || u_isdigit(c) || (marque && !premier))) return false;
    }
    return true;
}

} // namespace

asio::awaitable<std::shared_ptr<ConnexionTCP>>
SessionCanalEvenements::connecte(std::string hote, std::uint16_t port, Auralin::Duree delai) {
    for (int tentative = 1;; ++tentative) {
        try {
            co_return co_await ConnexionTCP::ouvre(hote, port, delai);
        } catch (const ErreurAirPlay& erreur) {
            // Only a refusal is worth another try. The fifth one is rethrown, so there are at most
            // four pauses, 1.2 seconds in total.
            if (erreur.cas() != ErreurAirPlay::Cas::connexionRefusee || tentative == tentativesConnexion)
                throw;
        }
        // The pause sits after the handler because co_await is not allowed inside a catch block.
        co_await Auralin::dorsSansInterruption(pauseEntreTentatives);
    }
}

asio::awaitable<std::shared_ptr<SessionCanalEvenements>>
SessionCanalEvenements::chiffre(std::shared_ptr<ConnexionTCP> connexion, const AppairageSecret& secret,
                                std::string nom) {
    auto chiffrement =
        std::make_unique<AppairageCanalChiffre>(secret.chiffrement(AppairageSecret::Canal::evenements()));
    // The cipher must be in place before demarre starts the reader, so the channel is handed over
    // unstarted.
    co_await connexion->installe(std::move(chiffrement));
    co_return std::make_shared<SessionCanalEvenements>(std::move(connexion), std::move(nom));
}

SessionCanalEvenements::SessionCanalEvenements(std::shared_ptr<ConnexionTCP> connexion, std::string nom)
    : connexion_(std::move(connexion)), nom_(std::move(nom)) {}

// The reader holds the connection itself and may be waiting on it, so it is cancelled here instead
// of being left until the next bytes arrive.
SessionCanalEvenements::~SessionCanalEvenements() {
    std::lock_guard verrou(verrou_);
    if (etat_.tache.valide()) etat_.tache.annule();
}

void SessionCanalEvenements::demarre(const asio::any_io_executor& executeur) {
    std::lock_guard verrou(verrou_);
    // The handle stays set after ferme, so a started channel that was closed cannot be started
    // again.
    if (etat_.tache.valide()) return;
    // The callback captures a copy of the name and no pointer to the channel, so it does not
    // depend on the channel's lifetime.
    etat_.journal.emplace(intervalleJournal, executeur, [nom = nom_](std::int64_t omis) {
        Journal::info("evenements", [&] {
            return nom + " : requêtes de l'enceinte : " + Auralin::LimiteurJournal::texteOmis(omis);
        });
    });
    // weak_from_this yields a usable pointer only when a shared_ptr already owns the channel, so
    // demarre must not be called from the constructor.
    etat_.tache = Auralin::lance(executeur, lis(weak_from_this(), connexion_));
}

asio::awaitable<void> SessionCanalEvenements::ferme() {
    Auralin::Tache<void> tache;
    {
        std::lock_guard verrou(verrou_);
        // Set before the cancellation and the close, so that the read error they cause is not put
        // down to the speaker in finDeLecture.
        etat_.fermeParNous = true;
        tache = etat_.tache;
        etat_.journal.reset();
    }
    if (tache.valide()) tache.annule();
    co_await connexion_->ferme(std::nullopt);
}

SessionCompteursEvenements SessionCanalEvenements::compteurs() const {
    std::lock_guard verrou(verrou_);
    return etat_.compteurs;
}

asio::awaitable<void> SessionCanalEvenements::lis(std::weak_ptr<SessionCanalEvenements> faible,
                                                  std::shared_ptr<ConnexionTCP> connexion) {
    LecteurMessagesRTSP lecteur;
    try {
        for (;;) {
            const auto octets = co_await connexion->recois(std::nullopt);
            lecteur.ajoute(octets);
            // One read can bring several requests or only part of one: the complete ones are
            // answered in turn, and a partial one stays in the reader until more bytes come.
            while (auto requete = lecteur.requeteSuivante()) {
                // The strong reference lasts for one answer, so the channel cannot vanish during
                // repond, yet it is not kept alive while the loop waits for bytes.
                const auto canal = faible.lock();
                if (!canal) co_return;
                co_await canal->repond(*requete);
            }
        }
    } catch (const ErreurAirPlay& erreur) {
        if (const auto canal = faible.lock()) canal->finDeLecture(erreur);
    }
}

asio::awaitable<void> SessionCanalEvenements::repond(const RequeteRTSP& requete) {
    const auto genre = nature(requete);
    std::int64_t numero = 0;
    std::optional<std::int64_t> omis;
    {
        std::lock_guard verrou(verrou_);
        // Counted before the answer is sent, so a request whose answer fails appears both here and
        // in sansReponse.
        numero = ++etat_.compteurs.requetes;
        ++etat_.compteurs.parNature[genre];
        // After ferme the limiter is gone: a request still being handled is counted but not
        // logged.
        if (etat_.journal) omis = etat_.journal->autorise(Auralin::HorlogeContinue::now());
    }
    if (omis)
        Journal::info("evenements", [&] {
            auto texte = nom_ + " : requête n°" + Auralin::texteEntier(numero) +
                         " de l'enceinte : " + requete.methode + " " + requete.url;
            // A nature taken from the method and URL would repeat what the line already says. For
            // "POST /command" with the type "abc", " (abc)" is added.
            if (!genre.starts_with(requete.methode)) texte += " (" + genre + ")";
            return texte + ", corps de " + Auralin::texteEntier(static_cast<std::int64_t>(requete.corps.size())) +
                   " octets" + Auralin::LimiteurJournal::suffixe(*omis);
        });
    try {
        co_await connexion_->envoie(reponse(requete), delaiReponse);
    } catch (const ErreurAirPlay&) {
        std::lock_guard verrou(verrou_);
        ++etat_.compteurs.sansReponse;
        // Rethrown so that lis stops reading: after a failed answer, no later request is handled.
        throw;
    }
}

void SessionCanalEvenements::finDeLecture(const ErreurAirPlay& erreur) {
    bool parLEnceinte = false;
    {
        std::lock_guard verrou(verrou_);
        parLEnceinte = !etat_.fermeParNous;
        if (parLEnceinte) etat_.compteurs.fermeParEnceinte = true;
    }
    if (parLEnceinte && erreur.cas() != ErreurAirPlay::Cas::annulee)
        Journal::info("evenements", [&] {
            return nom_ + " : canal fermé par l'enceinte (" + erreur.detailOuDescription() + ")";
        });
}

// A missing, non-text, overlong or non-word type falls through to the method and URL, as does a
// body that fails to decode. The word test keeps spaces, punctuation and control characters of a
// type out of the counter keys and the log.
std::string SessionCanalEvenements::nature(const RequeteRTSP& requete) {
    if (!requete.corps.empty()) {
        try {
            const auto corps = PlistBinaire::decode(requete.corps);
            const auto type = corps.find("type");
            if (type != corps.end())
                if (const auto* texte = type->second.si<std::string>())
                    if (estUnMot(*texte) && Auralin::nombreDeCaracteres(*texte) <= longueurMaxNature)
                        return *texte;
        } catch (const ErreurAirPlay&) {
            // Not a property list: the request is known by its method and URL.
        }
    }
    return requete.methode + " " + requete.url;
}

Octets SessionCanalEvenements::reponse(const RequeteRTSP& requete) {
    EntetesRTSP entetes{{"Server", "Auralin/1"}, {"Audio-Latency", "0"}};
    // The CSeq is echoed as the text received, without parsing, so "007" comes back as "007".
    if (const auto cseq = requete.entetes["CSeq"]) entetes.regle("CSeq", *cseq);
    return ReponseRTSP(200, "OK", requete.protocole, std::move(entetes)).encode();
}

} // namespace AuralinAirPlay
