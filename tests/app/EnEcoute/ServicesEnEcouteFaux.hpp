#pragma once
// The desktop as the tracker's tests script it, on virtual time: players that answer reads from a model the
// test sets (at once, or held until the test lets them go), commands that answer what the test says, players
// that open and close on the bus, processes that live on after their name went, notifications sent by the
// test, and artwork downloads from a table of addresses. Everything asked is kept, with its instant.

#include "app/EnEcoute/CodeQuatreCaracteres.hpp"
#include "app/EnEcoute/ServicesEnEcoute.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace AuralinTests {

class ServicesEnEcouteFaux {
public:
    using Resultat = Auralin::ServicesEnEcoute::ResultatLecture;
    using Octets = Auralin::ServicesEnEcoute::Octets;

    // What a player shows; absent fields answer `rien`.
    struct Modele {
        std::optional<std::uint32_t> etat;
        std::optional<std::string> titre;
        std::optional<std::string> artiste;
        std::optional<std::string> album;
        std::optional<std::string> identifiant;
        Auralin::ValeurAE pochette = Auralin::ValeurAE::rien();
    };

    struct Lecture {
        Auralin::AppEnEcoute app;
        // The six reads of a full read, else the two of an artwork check.
        bool complete;
        std::int32_t pid;
        Auralin::Duree quand;
    };

    struct Commande {
        Auralin::CommandeAE commande;
        Auralin::AppEnEcoute app;
        std::int32_t pid;
    };

    explicit ServicesEnEcouteFaux(TempsVirtuel& temps) : partage_(std::make_shared<Partage>()) {
        partage_->temps = &temps;
    }

    Auralin::ServicesEnEcoute services() {
        Auralin::ServicesEnEcoute services;
        auto p = partage_;
        services.lis = [p](std::vector<Auralin::LectureAE> lectures, Auralin::AppEnEcoute app, std::int32_t pid) {
            return lis(p, std::move(lectures), app, pid);
        };
        services.commande = [p](Auralin::CommandeAE commande, Auralin::AppEnEcoute app, std::int32_t pid,
                                bool) -> asio::awaitable<std::optional<Auralin::ErreurEnEcoute>> {
            p->commandes.push_back({commande, app, pid});
            co_return p->erreurCommande;
        };
        services.verifieAutorisation = [p](Auralin::AppEnEcoute, std::int32_t,
                                           bool) -> asio::awaitable<std::optional<Auralin::ErreurEnEcoute>> {
            co_return p->erreurAutorisation;
        };
        services.ecouteNotifications =
            [p](std::function<void(Auralin::InfoLecteur, Auralin::Instant)> transmet) {
                p->transmet = std::move(transmet);
                return std::shared_ptr<void>(nullptr, [p](void*) { p->transmet = nullptr; });
            };
        services.suisLecteurs = [p](std::function<void(Auralin::AppEnEcoute, std::optional<std::int32_t>)> change,
                                    std::function<void()> pret) {
            p->change = std::move(change);
            // As on the bus, the first reading comes after the tracker has been made.
            asio::post(p->temps->executeur(), [p, pret = std::move(pret)] {
                if (!p->change) return;
                for (const auto& [app, pid] : p->surLeBus)
                    p->change(app, pid);
                pret();
            });
            return std::shared_ptr<void>(nullptr, [p](void*) { p->change = nullptr; });
        };
        services.processusExiste = [p](std::int32_t pid) { return p->vivants.contains(pid); };
        services.surveilleSortie = [p]() -> std::unique_ptr<Auralin::SurveillanceSortie> {
            return std::make_unique<Sortie>(p);
        };
        services.recupere = [p](std::string url) -> asio::awaitable<std::optional<Octets>> {
            p->telechargements.push_back({url, p->temps->ecoule()});
            const auto trouvee = p->pochettes.find(url);
            co_return trouvee == p->pochettes.end() ? std::nullopt : std::optional(trouvee->second);
        };
        return services;
    }

    // ---- Players on the bus ----

    // Before the tracker is made: found at its first reading. After: told as a change.
    void ouvre(Auralin::AppEnEcoute app, std::int32_t pid) {
        partage_->surLeBus[app] = pid;
        partage_->vivants.insert(pid);
        if (partage_->change) partage_->change(app, pid);
    }
    // The player quits: its name and its process go.
    void ferme(Auralin::AppEnEcoute app) {
        const auto pid = partage_->surLeBus.at(app);
        partage_->vivants.erase(pid);
        enleveDuBus(app);
    }
    // Its name goes, its process stays.
    void enleveDuBus(Auralin::AppEnEcoute app) {
        partage_->surLeBus.erase(app);
        if (partage_->change) partage_->change(app, std::nullopt);
    }
    void tue(std::int32_t pid) { partage_->vivants.erase(pid); }

    // ---- Reads ----

    Modele& modele(Auralin::AppEnEcoute app) { return partage_->modeles[app]; }
    // The next reads of `app` fail with these errors, one each.
    void echoue(Auralin::AppEnEcoute app, Auralin::ErreurEnEcoute erreur) {
        partage_->erreurs[app].push_back(erreur);
    }
    // Reads wait until `libere` while held.
    void retiens(bool oui) { partage_->retiens = oui; }
    std::size_t enAttente() const { return partage_->attentes.size(); }
    // Answers the oldest read held, from the model as it is now.
    void libere() {
        auto attente = partage_->attentes.front();
        partage_->attentes.pop_front();
        attente->libere = true;
        attente->minuterie.cancel();
    }
    const std::vector<Lecture>& lectures() const { return partage_->lectures; }
    // How many reads are over, answered or given up.
    std::size_t lecturesFinies() const { return partage_->lecturesFinies; }

    // ---- Commands ----

    void repondAuxDemandes(std::optional<Auralin::ErreurEnEcoute> erreur) { partage_->erreurAutorisation = erreur; }
    void repondAuxCommandes(std::optional<Auralin::ErreurEnEcoute> erreur) { partage_->erreurCommande = erreur; }
    const std::vector<Commande>& commandes() const { return partage_->commandes; }

    // ---- Notifications ----

    // A player's notification with these keys (a key without value is left out), received now.
    void notifie(Auralin::AppEnEcoute app, std::optional<std::string> etat, std::optional<std::string> titre = {},
                 std::optional<std::string> artiste = {}, std::optional<std::string> album = {},
                 std::optional<std::string> identifiant = {}) {
        notifie(Auralin::HorlogeContinue::now(), app, std::move(etat), std::move(titre), std::move(artiste),
                std::move(album), std::move(identifiant));
    }
    // The same received at `recu`: a change the receiver held, merged.
    void notifie(Auralin::Instant recu, Auralin::AppEnEcoute app, std::optional<std::string> etat,
                 std::optional<std::string> titre = {}, std::optional<std::string> artiste = {},
                 std::optional<std::string> album = {}, std::optional<std::string> identifiant = {}) {
        AuralinPlateforme::DictionnaireDBus infos;
        auto ajoute = [&infos](const char* cle, const std::optional<std::string>& valeur) {
            if (valeur) infos[cle] = AuralinPlateforme::ValeurDBus{"s", *valeur};
        };
        ajoute("Player State", etat);
        ajoute("Name", titre);
        ajoute("Artist", artiste);
        ajoute("Album", album);
        ajoute("Track ID", identifiant);
        if (partage_->transmet) partage_->transmet(Auralin::InfoLecteur(app, &infos), recu);
    }

    // ---- The tracker's own output watch ----

    // The processes that produce sound now; a watch that was started hears of it.
    void sortent(std::set<std::string> bundles) {
        partage_->sortent = std::move(bundles);
        if (partage_->surChangementSortie) partage_->surChangementSortie();
    }

    // ---- Downloads ----

    // What an address gives; an address not listed gives nothing.
    void pochette(const std::string& url, Octets octets) { partage_->pochettes[url] = std::move(octets); }
    struct Telechargement {
        std::string url;
        Auralin::Duree quand;
    };
    const std::vector<Telechargement>& telechargements() const { return partage_->telechargements; }

private:
    struct Attente {
        explicit Attente(asio::any_io_executor executeur) : minuterie(executeur, Auralin::Instant::max()) {}
        Auralin::Minuterie minuterie;
        bool libere = false;
    };

    struct Partage {
        TempsVirtuel* temps = nullptr;
        std::map<Auralin::AppEnEcoute, Modele> modeles;
        std::map<Auralin::AppEnEcoute, std::deque<Auralin::ErreurEnEcoute>> erreurs;
        bool retiens = false;
        std::deque<std::shared_ptr<Attente>> attentes;
        std::vector<Lecture> lectures;
        std::size_t lecturesFinies = 0;
        std::optional<Auralin::ErreurEnEcoute> erreurCommande;
        std::optional<Auralin::ErreurEnEcoute> erreurAutorisation;
        std::vector<Commande> commandes;
        std::function<void(Auralin::InfoLecteur, Auralin::Instant)> transmet;
        std::function<void(Auralin::AppEnEcoute, std::optional<std::int32_t>)> change;
        std::map<Auralin::AppEnEcoute, std::int32_t> surLeBus;
        std::set<std::int32_t> vivants;
        std::map<std::string, Octets> pochettes;
        std::vector<Telechargement> telechargements;
        std::set<std::string> sortent;
        std::function<void()> surChangementSortie;
    };

    class Sortie : public Auralin::SurveillanceSortie {
    public:
        explicit Sortie(std::shared_ptr<Partage> partage) : partage_(std::move(partage)) {}
        void demarre(std::function<void()> surChangement) override {
            partage_->surChangementSortie = std::move(surChangement);
        }
        void arrete() override { partage_->surChangementSortie = nullptr; }
        bool sortDuSon(Auralin::AppEnEcoute app) const override {
            return std::any_of(partage_->sortent.begin(), partage_->sortent.end(),
                               [app](const std::string& identifiant) { return Auralin::estDeLApp(identifiant, app); });
        }
        std::set<std::string> processusQuiSortent() const override { return partage_->sortent; }

    private:
        std::shared_ptr<Partage> partage_;
    };

    static Auralin::ValeurAE reponse(const Modele& modele, const Auralin::LectureAE& lecture) {
        using Auralin::codeQuatre;
        using Auralin::ValeurAE;
        auto texte = [](const std::optional<std::string>& t) { return t ? ValeurAE::texte(*t) : ValeurAE::rien(); };
        const auto code = lecture.chemin.code;
        if (code == codeQuatre("pPlS")) return modele.etat ? ValeurAE::enumeration(*modele.etat) : ValeurAE::rien();
        if (code == codeQuatre("pnam")) return texte(modele.titre);
        if (code == codeQuatre("pArt")) return texte(modele.artiste);
        if (code == codeQuatre("pAlb")) return texte(modele.album);
        if (code == codeQuatre("ID  ") || code == codeQuatre("pPIS")) return texte(modele.identifiant);
        return modele.pochette;
    }

    static asio::awaitable<Resultat> lis(std::shared_ptr<Partage> p, std::vector<Auralin::LectureAE> lectures,
                                         Auralin::AppEnEcoute app, std::int32_t pid) {
        p->lectures.push_back({app, lectures.size() == 6, pid, p->temps->ecoule()});
        struct Fin {
            Partage& partage;
            ~Fin() { ++partage.lecturesFinies; }
        } fin{*p};
        if (p->retiens) {
            auto attente = std::make_shared<Attente>(p->temps->executeur());
            p->attentes.push_back(attente);
            co_await attente->minuterie.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
            if (!attente->libere) co_return Auralin::ErreurEnEcoute::delaiDepasse(app);
        }
        if (auto& erreurs = p->erreurs[app]; !erreurs.empty()) {
            const auto erreur = erreurs.front();
            erreurs.pop_front();
            co_return erreur;
        }
        std::vector<Auralin::ValeurAE> valeurs;
        for (const auto& lecture : lectures)
            valeurs.push_back(reponse(p->modeles[app], lecture));
        co_return valeurs;
    }

    std::shared_ptr<Partage> partage_;
};

} // namespace AuralinTests
