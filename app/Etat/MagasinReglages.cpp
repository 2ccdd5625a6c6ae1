#include "app/Etat/MagasinReglages.hpp"

#include "fondation/FileGlobale.hpp"
#include "plateforme/FichierAtomique.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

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

// The whole file; none with `erreur` set when it cannot be read (ENOENT when there is none).
std::optional<std::string> lisFichier(const std::filesystem::path& fichier, int& erreur) {
    const int descripteur = ::open(fichier.c_str(), O_RDONLY | O_CLOEXEC);
    if (descripteur < 0) {
        erreur = errno;
        return std::nullopt;
    }
    std::string texte;
    char tampon[8192];
    for (;;) {
        const ssize_t lus = ::read(descripteur, tampon, sizeof tampon);
        if (lus < 0 && errno == EINTR) continue;
        if (lus < 0) {
            erreur = errno;
            ::close(descripteur);
            return std::nullopt;
        }
        if (lus == 0) break;
        texte.append(tampon, static_cast<std::size_t>(lus));
    }
    ::close(descripteur);
    return texte;
}

// Moves `fichier` to the first free name "<name>.illisible", "<name>.illisible-2"…, never over another file.
std::optional<std::filesystem::path> metsDeCote(const std::filesystem::path& fichier, int& erreur) {
    for (int rang = 1; rang <= 100; ++rang) {
        auto aCote = fichier;
        aCote += rang == 1 ? ".illisible" : ".illisible-" + std::to_string(rang);
        if (::renameat2(AT_FDCWD, fichier.c_str(), AT_FDCWD, aCote.c_str(), RENAME_NOREPLACE) == 0)
            return aCote;
        erreur = errno;
        if (erreur != EEXIST) return std::nullopt;
    }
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
    auto json = nlohmann::json::parse(texte, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    return json;
}

MagasinReglages MagasinReglages::fichier(std::filesystem::path fichier, Journal journal) {
    const auto note = [&journal](const std::string& ligne) {
        if (journal) journal("préférences : " + ligne);
    };
    MagasinReglages magasin(nlohmann::json::object(), fichier, journal);
    int erreur = 0;
    const auto texte = lisFichier(fichier, erreur);
    if (!texte) {
        if (erreur == ENOENT) return magasin;
        magasin.ecritureInterdite_ =
            fichier.string() + " n'a pas pu être lu (" + messageSysteme(erreur) + ") : il n'est pas remplacé";
        note(*magasin.ecritureInterdite_ + ", réglages par défaut");
        return magasin;
    }
    if (auto document = MagasinReglages::document(*texte)) {
        magasin.document_ = std::move(*document);
        return magasin;
    }
    if (const auto aCote = metsDeCote(fichier, erreur)) {
        note(fichier.string() + " n'est pas un objet JSON : mis de côté sous " + aCote->string() +
             ", réglages par défaut");
        return magasin;
    }
    magasin.ecritureInterdite_ = fichier.string() +
                                 " n'est pas un objet JSON et n'a pas pu être mis de côté (" +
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
    // does a failure.
    auto ecriture = [fichier = *fichier_, texte = document_.dump(2, ' ', false, remplace) + "\n"] {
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
