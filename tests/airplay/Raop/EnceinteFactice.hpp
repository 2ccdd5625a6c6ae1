#pragma once
// A scripted AirPlay 1 speaker's RTSP side for the session's tests: a TCP acceptor on 127.0.0.1 that records
// every request and answers it as the test says, by method and URL: a status with headers and a body, after
// a delay, or never, or by closing the connection. It runs on the test's io_context and its delays are timers
// on the continuous clock, so that under virtual time a 5 s silence costs nothing.
//
// Rules are looked up from the most recent one: a rule for a method and a URL, or for a method whatever the
// URL; a rule given a number of uses disappears once used up; without a rule the answer is 200 OK. Each answer
// starts with the request's CSeq echoed and "Server: AirTunes/105.1", as shairport-sync answers, then the
// rule's headers in order (a "CSeq" of the rule's replaces the echo), and "Content-Length" when there is a
// body. A request the speaker cannot read (see AnalyseurRequetes) is recorded in `refus()` and its
// connection closed.
//
// With `tientVolume`, it also keeps a volume as shairport-sync does: an acknowledged SET_PARAMETER
// "volume: X" sets it, applied some time after the acknowledgement when asked, and a GET_PARAMETER "volume"
// without a rule of its own answers "\r\nvolume: X.XXXXXX\r\n".
//
// Rules and records are kept under a lock: a test may read or change them from its own thread while the
// io_context runs elsewhere. Declare the speaker after the io_context (or the TempsVirtuel) it runs on: its
// destructor hands the closing of its sockets and timers to that context.

#include "tests/airplay/Raop/AnalyseurRequetes.hpp"
#include "tests/airplay/Raop/RequeteRecue.hpp"

#include "airplay/Commun/Octets.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Nombres.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace AuralinAirPlay::Tests {

class EnceinteFactice {
public:
    // What the speaker does with a request.
    struct Consigne {
        enum class Issue { repond, silence, ferme };

        Issue issue = Issue::repond;
        int statut = 200;
        std::string raison; // empty: the usual reason of the status
        std::string protocole = "RTSP/1.0";
        std::vector<std::pair<std::string, std::string>> entetes;
        Octets corps;
        Auralin::Duree delai{}; // before answering, or before closing

        static Consigne reponse(int statut = 200) {
            Consigne c;
            c.statut = statut;
            return c;
        }
        // Never answers; the connection stays open and later requests are read as usual.
        static Consigne silence() { return avecIssue(Issue::silence); }
        // Closes the connection instead of answering.
        static Consigne fermeture() { return avecIssue(Issue::ferme); }

        Consigne avecEntete(std::string nom, std::string valeur) const {
            Consigne c = *this;
            c.entetes.emplace_back(std::move(nom), std::move(valeur));
            return c;
        }
        Consigne avecCorps(Octets octets) const {
            Consigne c = *this;
            c.corps = std::move(octets);
            return c;
        }
        Consigne avecCorps(std::string_view texte) const { return avecCorps(Octets(texte.begin(), texte.end())); }
        Consigne apres(Auralin::Duree duree) const {
            Consigne c = *this;
            c.delai = duree;
            return c;
        }

    private:
        static Consigne avecIssue(Issue issue) {
            Consigne c;
            c.issue = issue;
            return c;
        }
    };

    // Which requests a rule is for: a method, and a URL unless any will do.
    struct Selecteur {
        Selecteur(std::string m) : methode(std::move(m)) {}
        Selecteur(std::string m, std::string u) : methode(std::move(m)), url(std::move(u)) {}
        Selecteur(const char* m) : methode(m) {}
        std::string methode;
        std::optional<std::string> url;
    };

    explicit EnceinteFactice(asio::any_io_executor executeur)
        : etat_(std::make_shared<Etat>(executeur)) {
        asio::co_spawn(executeur, accepte(etat_), asio::detached);
    }
    // Closes the acceptor, every connection and every pending delay, on the io_context's thread.
    ~EnceinteFactice() {
        asio::post(etat_->acceptant.get_executor(), [etat = etat_] { etat->fermeTout(); });
    }
    EnceinteFactice(const EnceinteFactice&) = delete;
    EnceinteFactice& operator=(const EnceinteFactice&) = delete;

    std::uint16_t port() const { return etat_->port; }

    // `fois` uses, or every time when none.
    void regle(Selecteur quoi, Consigne consigne, std::optional<int> fois = std::nullopt) {
        std::lock_guard verrou(etat_->garde);
        etat_->regles.push_back({std::move(quoi), std::move(consigne), fois});
    }

    // Start-line protocols read besides "RTSP/1.0" (a receiver of the reference sender takes "HTTP/1.1").
    void accepteProtocole(std::string protocole) {
        std::lock_guard verrou(etat_->garde);
        etat_->protocoles.insert(std::move(protocole));
    }

    // From now on the speaker keeps a volume, `initial` at first; a volume set is announced `miseEnOeuvre`
    // after it was acknowledged.
    void tientVolume(double initial, Auralin::Duree miseEnOeuvre = {}) {
        std::lock_guard verrou(etat_->garde);
        etat_->volume = initial;
        etat_->volumeAVenir.reset();
        etat_->miseEnOeuvre = miseEnOeuvre;
    }
    // What it would announce now; none unless it keeps a volume.
    std::optional<double> volume() const {
        std::lock_guard verrou(etat_->garde);
        return etat_->volumeActuel();
    }

    std::vector<RequeteRecue> requetes() const {
        std::lock_guard verrou(etat_->garde);
        return etat_->requetes;
    }
    // "METHOD URL" of every request, in arrival order.
    std::vector<std::string> lignes() const {
        std::vector<std::string> lignes;
        for (const auto& requete : requetes())
            lignes.push_back(requete.ligne());
        return lignes;
    }
    // Why requests were refused, in order.
    std::vector<std::string> refus() const {
        std::lock_guard verrou(etat_->garde);
        return etat_->refus;
    }
    std::size_t connexionsAcceptees() const {
        std::lock_guard verrou(etat_->garde);
        return etat_->connexions.size();
    }
    // Connections that the sender ended (end of stream or reset), not the speaker.
    std::size_t connexionsFermeesParLEmetteur() const {
        std::lock_guard verrou(etat_->garde);
        return etat_->fermeesParLEmetteur;
    }

    // The speaker ends every open connection, as when it goes away; on the io_context's thread.
    void fermeConnexions() {
        asio::post(etat_->acceptant.get_executor(), [etat = etat_] { etat->fermeConnexions(); });
    }

private:
    struct Connexion {
        explicit Connexion(asio::ip::tcp::socket s) : socket(std::move(s)), minuterie(socket.get_executor()) {}
        asio::ip::tcp::socket socket;
        Auralin::Minuterie minuterie;
        bool fermeeIci = false;

        void ferme() {
            fermeeIci = true;
            minuterie.cancel();
            asio::error_code ignoree;
            socket.close(ignoree);
        }
    };

    struct Regle {
        Selecteur quoi;
        Consigne consigne;
        std::optional<int> fois;
    };

    struct Etat {
        explicit Etat(asio::any_io_executor executeur)
            : acceptant(executeur, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)),
              port(acceptant.local_endpoint().port()) {}

        asio::ip::tcp::acceptor acceptant;
        const std::uint16_t port;

        mutable std::mutex garde;
        std::vector<Regle> regles;
        std::set<std::string> protocoles{"RTSP/1.0"};
        std::vector<RequeteRecue> requetes;
        std::vector<std::string> refus;
        std::vector<std::weak_ptr<Connexion>> connexions;
        std::size_t fermeesParLEmetteur = 0;
        std::optional<double> volume;
        std::optional<std::pair<double, Auralin::Instant>> volumeAVenir;
        Auralin::Duree miseEnOeuvre{};

        std::optional<double> volumeActuel() {
            if (volumeAVenir && Auralin::HorlogeContinue::now() >= volumeAVenir->second) {
                volume = volumeAVenir->first;
                volumeAVenir.reset();
            }
            return volume;
        }

        // The speaker's volume side of a request it answers with `consigne`; a GET_PARAMETER answer when
        // no rule gave one.
        void tiensVolume(const RequeteRecue& requete, Consigne& consigne, bool regle) {
            if (!volume) return;
            const std::string corps(requete.corps.begin(), requete.corps.end());
            const bool acquitte = consigne.issue == Consigne::Issue::repond && consigne.statut / 100 == 2;
            constexpr std::string_view prefixe = "volume: ";
            if (requete.methode == "SET_PARAMETER" && acquitte && corps.starts_with(prefixe)) {
                double valeur = 0;
                const auto* fin = corps.data() + corps.size();
                const auto [ou, erreur] = std::from_chars(corps.data() + prefixe.size(), fin, valeur);
                if (erreur == std::errc())
                    volumeAVenir.emplace(valeur, Auralin::HorlogeContinue::now() + miseEnOeuvre);
            }
            if (requete.methode == "GET_PARAMETER" && !regle && corps == "volume\r\n")
                consigne = consigne.avecCorps("\r\nvolume: " + Auralin::texteFixe(*volumeActuel(), 0, 6) + "\r\n");
        }

        // Records the request and takes the rule that answers it.
        Consigne recoit(RequeteRecue requete) {
            std::lock_guard verrou(garde);
            requetes.push_back(requete);
            for (auto regle = regles.rbegin(); regle != regles.rend(); ++regle) {
                if (regle->quoi.methode != requete.methode || (regle->quoi.url && *regle->quoi.url != requete.url))
                    continue;
                Consigne consigne = regle->consigne;
                if (regle->fois && --*regle->fois == 0) regles.erase(std::next(regle).base());
                tiensVolume(requete, consigne, true);
                return consigne;
            }
            auto consigne = Consigne::reponse();
            tiensVolume(requete, consigne, false);
            return consigne;
        }

        void fermeConnexions() {
            for (const auto& faible : connexions)
                if (auto connexion = faible.lock()) connexion->ferme();
        }
        void fermeTout() {
            asio::error_code ignoree;
            acceptant.close(ignoree);
            fermeConnexions();
        }
    };

    static asio::awaitable<void> accepte(std::shared_ptr<Etat> etat) {
        for (;;) {
            auto [erreur, socket] =
                co_await etat->acceptant.async_accept(asio::experimental::as_tuple(asio::use_awaitable));
            if (erreur) co_return;
            socket.set_option(asio::ip::tcp::no_delay(true));
            auto connexion = std::make_shared<Connexion>(std::move(socket));
            std::size_t rang = 0;
            {
                std::lock_guard verrou(etat->garde);
                rang = etat->connexions.size();
                etat->connexions.push_back(connexion);
            }
            asio::co_spawn(etat->acceptant.get_executor(), sert(etat, connexion, rang), asio::detached);
        }
    }

    static asio::awaitable<void> sert(std::shared_ptr<Etat> etat, std::shared_ptr<Connexion> connexion,
                                      std::size_t rang) {
        const auto protocoles = [&] {
            std::lock_guard verrou(etat->garde);
            return etat->protocoles;
        }();
        AnalyseurRequetes analyseur(protocoles);
        std::array<char, 4096> tampon{};
        for (;;) {
            auto [erreur, lus] = co_await connexion->socket.async_read_some(
                asio::buffer(tampon), asio::experimental::as_tuple(asio::use_awaitable));
            if (erreur) break;
            analyseur.ajoute(tampon.data(), lus);
            try {
                while (auto requete = analyseur.suivante()) {
                    requete->connexion = rang;
                    requete->recueA = Auralin::HorlogeContinue::now();
                    const auto cseq = requete->entete("CSeq");
                    const Consigne consigne = etat->recoit(std::move(*requete));
                    if (consigne.delai > Auralin::Duree::zero()) {
                        connexion->minuterie.expires_after(consigne.delai);
                        co_await connexion->minuterie.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
                        if (connexion->fermeeIci) co_return;
                    }
                    if (consigne.issue == Consigne::Issue::ferme) {
                        connexion->ferme();
                        co_return;
                    }
                    if (consigne.issue == Consigne::Issue::silence) continue;
                    const std::string reponse = encode(consigne, cseq);
                    auto [echec, ecrits] = co_await asio::async_write(
                        connexion->socket, asio::buffer(reponse), asio::experimental::as_tuple(asio::use_awaitable));
                    if (echec) co_return;
                }
            } catch (const std::runtime_error& refus) {
                {
                    std::lock_guard verrou(etat->garde);
                    etat->refus.emplace_back(refus.what());
                }
                connexion->ferme();
                co_return;
            }
        }
        if (!connexion->fermeeIci) {
            std::lock_guard verrou(etat->garde);
            ++etat->fermeesParLEmetteur;
        }
    }

    static std::string raisonUsuelle(int statut) {
        switch (statut) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 453: return "Not Enough Bandwidth";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        default: return "";
        }
    }

    static std::string encode(const Consigne& consigne, const std::optional<std::string>& cseq) {
        const std::string raison = consigne.raison.empty() ? raisonUsuelle(consigne.statut) : consigne.raison;
        std::string texte = consigne.protocole + " " + std::to_string(consigne.statut);
        if (!raison.empty()) texte += " " + raison;
        texte += "\r\n";
        const bool cseqPropre = std::ranges::any_of(consigne.entetes, [](const auto& e) { return e.first == "CSeq"; });
        if (cseq && !cseqPropre) texte += "CSeq: " + *cseq + "\r\n";
        texte += "Server: AirTunes/105.1\r\n";
        for (const auto& [nom, valeur] : consigne.entetes)
            texte += nom + ": " + valeur + "\r\n";
        if (!consigne.corps.empty()) texte += "Content-Length: " + std::to_string(consigne.corps.size()) + "\r\n";
        texte += "\r\n";
        texte.append(consigne.corps.begin(), consigne.corps.end());
        return texte;
    }

    std::shared_ptr<Etat> etat_;
};

} // namespace AuralinAirPlay::Tests
