#include "app/Etat/MagasinReglages.hpp"

#include "app/Etat/JsonBorne.hpp"
#include "fondation/FileGlobale.hpp"
#include "plateforme/FichierAtomique.hpp"
#include "plateforme/FichierRegulier.hpp"

#include <stdio.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace Auralin {

namespace {

// Any text, even one that is no UTF-8, is written rather than refused (U+FFFD in place of bad bytes).
constexpr auto remplace = nlohmann::json::error_handler_t::replace;

std::string messageSysteme(int numero) {
    return std::system_category().message(numero);
}

// Larger than any settings this program writes: a bigger file is refused before it costs memory and time.
constexpr std::size_t tailleMaximale = 1024 * 1024;

// Moves `fichier` to "<name>.illisible", over the copy an earlier session set aside: only the newest is kept,
// so that a file damaged at every start never fills the folder.
std::optional<std::filesystem::path> metsDeCote(const std::filesystem::path& fichier, int& erreur) {
    auto aCote = fichier;
    aCote += ".illisible";
    if (::rename(fichier.c_str(), aCote.c_str()) == 0) return aCote;
    erreur = errno;
    return std::nullopt;
}

// The one place that writes the file. It blocks on the disk (fsync): it runs on the background pool.
void ecrisFichier(const std::filesystem::path& fichier, const std::string& texte) {
    AuralinPlateforme::creeDossiers(fichier.parent_path(), 0700);
    AuralinPlateforme::ecrisAtomiquement(fichier, texte, 0600);
}

} // namespace

MagasinReglages::MagasinReglages(nlohmann::json document, std::optional<std::filesystem::path> fichier,
                                 Journal journal)
    : document_(std::move(document)), fichier_(std::move(fichier)), journal_(std::move(journal)) {}

std::optional<nlohmann::json> MagasinReglages::document(std::string_view texte) {
    auto json = lisJsonBorne(texte).valeur;
    if (!json || !json->is_object()) return std::nullopt;
    return json;
}

MagasinReglages MagasinReglages::fichier(std::filesystem::path fichier, Journal journal) {
    const auto note = [&journal](const std::string& ligne) {
        if (journal) journal("préférences : " + ligne);
    };
    MagasinReglages magasin(nlohmann::json::object(), fichier, journal);
    const auto lu = AuralinPlateforme::litFichierRegulier(fichier, tailleMaximale);
    std::string defaut;
    if (lu.contenu) {
        auto json = lisJsonBorne(*lu.contenu);
        if (json.valeur && json.valeur->is_object()) {
            magasin.document_ = std::move(*json.valeur);
            return magasin;
        }
        defaut = json.tropProfond
                     ? "est imbriqué sur plus de " + std::to_string(profondeurJsonMaximale) + " niveaux"
                     : "n'est pas un objet JSON";
    } else if (lu.refus == AuralinPlateforme::RefusFichier::absent) {
        return magasin;
    } else if (lu.refus == AuralinPlateforme::RefusFichier::tropGrand) {
        defaut = "est " + lu.raison();
    } else {
        // A link or something else than a file is the user's own doing: it is neither read nor replaced.
        magasin.ecritureInterdite_ =
            fichier.string() + " n'a pas pu être lu (" + lu.raison() + ") : il n'est pas remplacé";
        note(*magasin.ecritureInterdite_ + ", réglages par défaut");
        return magasin;
    }
    int erreur = 0;
    if (const auto aCote = metsDeCote(fichier, erreur)) {
        note(fichier.string() + " " + defaut + " : mis de côté sous " + aCote->string() +
             ", réglages par défaut");
        return magasin;
    }
    magasin.ecritureInterdite_ = fichier.string() + " " + defaut + " et n'a pas pu être mis de côté (" +
                                 messageSysteme(erreur) + ") : il n'est pas remplacé";
    note(*magasin.ecritureInterdite_ + ", réglages par défaut");
    return magasin;
}

MagasinReglages MagasinReglages::memoire(nlohmann::json document) {
    return MagasinReglages(std::move(document), std::nullopt, {});
}

const nlohmann::json* MagasinReglages::valeur(std::string_view cle) const {
    const auto trouve = document_.find(cle);
    return trouve == document_.end() || trouve->is_null() ? nullptr : &*trouve;
}

std::optional<bool> MagasinReglages::booleen(std::string_view cle) const {
    const auto* json = valeur(cle);
    if (json == nullptr || !json->is_boolean()) return std::nullopt;
    return json->get<bool>();
}

std::optional<std::string> MagasinReglages::texte(std::string_view cle) const {
    const auto* json = valeur(cle);
    if (json == nullptr || !json->is_string()) return std::nullopt;
    return json->get<std::string>();
}

void MagasinReglages::regle(std::string_view cle, nlohmann::json valeur) {
    const auto trouve = document_.find(cle);
    if (trouve != document_.end() && *trouve == valeur) return;
    document_[std::string(cle)] = std::move(valeur);
    aEnregistrer_ = true;
}

void MagasinReglages::retire(std::string_view cle) {
    if (document_.erase(std::string(cle)) > 0) aEnregistrer_ = true;
}

asio::awaitable<bool> MagasinReglages::enregistre() {
    if (!aEnregistrer_) co_return true;
    if (!fichier_) {
        aEnregistrer_ = false;
        co_return true;
    }
    if (ecritureInterdite_) {
        if (journal_) journal_("préférences : réglages non écrits, " + *ecritureInterdite_);
        co_return false;
    }
    // The document as it is now leaves for the disk: a change made meanwhile marks the store again, and so
    // does a failure. It becomes text on the pool too, where a large document costs the main executor
    // nothing.
    auto ecriture = [fichier = *fichier_, document = document_] {
        const auto texte = document.dump(2, ' ', false, remplace) + "\n";
        // A file the next start would refuse as too large is not written: the one in place stays readable.
        if (texte.size() > tailleMaximale)
            throw std::system_error(EFBIG, std::system_category(), std::to_string(texte.size()) + " octets");
        ecrisFichier(fichier, texte);
    };
    aEnregistrer_ = false;
    std::optional<std::string> echec;
    try {
        co_await surFileGlobale(FileGlobale::utilitaire, std::move(ecriture));
    } catch (const std::system_error& erreur) {
        echec = erreur.what();
    }
    if (!echec) co_return true;
    aEnregistrer_ = true;
    if (journal_)
        journal_("préférences : réglages non écrits (" + *echec +
                 ") : le fichier garde son contenu précédent, nouvel essai à la prochaine écriture");
    co_return false;
}

} // namespace Auralin
