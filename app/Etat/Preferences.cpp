/*
 * Holds the settings as observed fields and copies each change into the store's in-memory
 * document, which one writer coroutine saves. A request only raises a counter, and the coroutine
 * saves again until the counter stops moving. The retained rooms take one more step, as their
 * whole map is encoded into a single text before a save, either at once or when a delayed task
 * wakes. The counters and flags have no lock, so everything must run on the main executor.
 */
#include "app/Etat/Preferences.hpp"

#include "fondation/Sommeil.hpp"
#include "plateforme/ComparaisonTextes.hpp"
#include "plateforme/DossierXdg.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Auralin {

namespace {

// These names are the keys in the stored file: renaming one makes the value already saved under
// the old name go unread.
constexpr std::string_view cleOuverture = "ouvertureAuDemarrage";
constexpr std::string_view cleOuvertureAppliquee = "ouvertureAuDemarrageAppliquee";
constexpr std::string_view cleReprend = "reprendDernieresPieces";
constexpr std::string_view cleTouches = "touchesVolume";
constexpr std::string_view cleSource = "source";
constexpr std::string_view cleCapture = "captureAccordee";
constexpr std::string_view clePieces = "piecesRetenues";
constexpr std::string_view cleIllisibles = "piecesRetenuesIllisibles";

constexpr auto delaiRegroupement = std::chrono::seconds(1);

// A level as the file may hold it: anything but a finite number is no level; the rest is brought to 0…1.
std::optional<double> niveauNettoye(std::optional<double> niveau) {
    // Checked before the comparisons, because a NaN would fall through them and come out of
    // std::min unchanged.
    if (!niveau || !std::isfinite(*niveau)) return std::nullopt;
    if (*niveau <= 0) return 0.0;
    return std::min(*niveau, 1.0);
}

} // namespace

std::shared_ptr<Preferences> Preferences::cree(asio::any_io_executor principal, MagasinReglages magasin,
                                               Journal journal) {
    // make_shared needs a public constructor, hence the Cle argument, whose type is private to the
    // class.
    auto preferences =
        std::make_shared<Preferences>(Cle{}, std::move(principal), std::move(magasin), std::move(journal));
    // Once it is shared: reading may ask for a write, which keeps it alive.
    preferences->charge();
    return preferences;
}

std::filesystem::path Preferences::cheminUtilisateur() {
    return AuralinPlateforme::dossierXdg("XDG_CONFIG_HOME", ".config") / "auralin" / "preferences.json";
}

std::shared_ptr<Preferences> Preferences::utilisateur(asio::any_io_executor principal, Journal journal) {
    // The store gets a copy of the journal before it is moved on, so both can report.
    auto magasin = MagasinReglages::fichier(cheminUtilisateur(), journal);
    return cree(std::move(principal), std::move(magasin), std::move(journal));
}

std::shared_ptr<Preferences> Preferences::apercu(asio::any_io_executor principal) {
    return cree(std::move(principal), MagasinReglages::memoire());
}

Preferences::Preferences(Cle, asio::any_io_executor principal, MagasinReglages magasin, Journal journal)
    : principal_(std::move(principal)), magasin_(std::move(magasin)), journal_(std::move(journal)) {}

void Preferences::charge() {
    ouvertureAuDemarrage.regle(magasin_.booleen(cleOuverture).value_or(false));
    // Left without a default, unlike its neighbours, so that never applied stays distinct from
    // applied as false.
    ouvertureAppliquee.regle(magasin_.booleen(cleOuvertureAppliquee));
    reprendDernieresPieces.regle(magasin_.booleen(cleReprend).value_or(false));
    touchesVolume.regle(magasin_.booleen(cleTouches).value_or(false));
    source.regle(magasin_.texte(cleSource));
    captureAccordee.regle(magasin_.booleen(cleCapture).value_or(false));

    PiecesLues lues;
    if (const auto* json = magasin_.valeur(clePieces)) {
        // Any other JSON type is turned back into text and kept as unreadable; the replace handler
        // stops dump from throwing on invalid UTF-8.
        if (json->is_string())
            lues = lisPiecesRetenues(json->get_ref<const std::string&>());
        else
            lues.illisibles.push_back(json->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    // Changes only the document in memory. The file still holds the original text until a later
    // write, which then stores the set-aside texts along with the new rooms.
    if (!lues.illisibles.empty()) gardeIllisibles(lues.illisibles);

    bool sansDate = false;
    for (auto& [id, piece] : lues.pieces) {
        piece.volume = niveauNettoye(piece.volume);
        sansDate = sansDate || !piece.vueLe;
    }
    // Undated rooms all take the same present date, and it is saved, so that the next start does
    // not date them afresh.
    if (sansDate) {
        const auto maintenant = DateCalendrier::maintenant();
        for (auto& [id, piece] : lues.pieces)
            if (!piece.vueLe) piece.vueLe = maintenant;
    }
    // Must come before the write, which encodes the field and not `lues`.
    pieces.regle(std::move(lues.pieces));
    if (sansDate) ecris();
}

void Preferences::gardeIllisibles(const std::vector<std::string>& illisibles) {
    auto gardes = nlohmann::json::array();
    if (const auto* avant = magasin_.valeur(cleIllisibles))
        gardes = avant->is_array() ? *avant : nlohmann::json{*avant};
    // A text already set aside is not added twice, so reading the same unreadable rooms at several
    // starts does not lengthen the list.
    for (const auto& texte : illisibles)
        if (std::find(gardes.begin(), gardes.end(), texte) == gardes.end()) gardes.push_back(texte);
    magasin_.regle(cleIllisibles, std::move(gardes));
    note(std::to_string(illisibles.size()) +
         " pièce(s) retenue(s) illisible(s), ignorée(s) et gardée(s) sous « " + std::string(cleIllisibles) +
         " »");
}

void Preferences::ecris() {
    rangePieces();
    demandeEcriture();
}

// The retained rooms into the store's document, in memory.
void Preferences::rangePieces() {
    std::string texte;
    // If encoding fails, the document keeps its previous text for the rooms, and the write that
    // `ecris` asks for next still saves the other settings.
    try {
        texte = ecrisPiecesRetenues(pieces());
    } catch (const nlohmann::json::exception& echec) {
        note("pièces retenues non écrites (" + std::string(echec.what()) + ")");
        return;
    }
    magasin_.regle(clePieces, std::move(texte));
}

void Preferences::ecrisReglage(std::string_view cle, nlohmann::json valeur) {
    magasin_.regle(cle, std::move(valeur));
    demandeEcriture();
}

void Preferences::demandeEcriture() {
    // Counted even while a write is under way: that is how the running coroutine learns it needs
    // another turn.
    ++ecrituresDemandees_;
    if (ecritureEnCours_) return;
    // Set before the task starts, so that it cannot overwrite the reset made when the task ends.
    ecritureEnCours_ = true;
    ecrivain_ = lance(principal_, [soi = shared_from_this()]() -> asio::awaitable<void> {
        co_await soi->ecritLeMagasin();
    });
}

// Each turn writes the newest document; a write asked while one was under way gets a turn of its own, so a
// failed write is tried again only when something asked for it.
asio::awaitable<void> Preferences::ecritLeMagasin() {
    // If the count is 3 when a save starts and two requests arrive during it, 5 differs from 3 and
    // a second save serves both; with no further request the loop then ends.
    for (auto servies = ecrituresDemandees_;; servies = ecrituresDemandees_) {
        co_await magasin_.enregistre();
        if (ecrituresDemandees_ == servies) break;
    }
    // Nothing suspends between the last comparison and this reset, so on the main executor no
    // request can fall between them and be left unserved.
    ecritureEnCours_ = false;
}

void Preferences::regleOuvertureAuDemarrage(bool valeur) {
    ouvertureAuDemarrage.regle(valeur);
    ecrisReglage(cleOuverture, valeur);
}

void Preferences::noteOuvertureAppliquee(bool valeur) {
    ouvertureAppliquee.regle(valeur);
    ecrisReglage(cleOuvertureAppliquee, valeur);
}

void Preferences::regleReprendDernieresPieces(bool valeur) {
    reprendDernieresPieces.regle(valeur);
    ecrisReglage(cleReprend, valeur);
}

void Preferences::regleTouchesVolume(bool valeur) {
    touchesVolume.regle(valeur);
    ecrisReglage(cleTouches, valeur);
}

void Preferences::regleSource(std::optional<std::string> bundle) {
    // The field takes a copy, which leaves the text free to be moved into the document below.
    source.regle(bundle);
    if (bundle) {
        ecrisReglage(cleSource, std::move(*bundle));
    } else {
        magasin_.retire(cleSource);
        demandeEcriture();
    }
}

void Preferences::noteCaptureAccordee() {
    captureAccordee.regle(true);
    ecrisReglage(cleCapture, true);
}

// The pointer leads into the observed map, so it is for immediate use, before any change to the
// rooms; null when the room is not retained.
const PieceRetenue* Preferences::retenue(const AuralinAirPlay::IdentifiantEnceinte& id) const {
    const auto& retenues = pieces();
    const auto trouvee = retenues.find(id.valeurBrute());
    return trouvee == retenues.end() ? nullptr : &trouvee->second;
}

std::optional<double> Preferences::volumeDe(const AuralinAirPlay::IdentifiantEnceinte& id) const {
    const auto* piece = retenue(id);
    return piece ? piece->volume : std::nullopt;
}

std::optional<std::string> Preferences::nomDe(const AuralinAirPlay::IdentifiantEnceinte& id) const {
    const auto* piece = retenue(id);
    return piece ? std::optional(piece->nom) : std::nullopt;
}

std::optional<GenrePiece> Preferences::genreDe(const AuralinAirPlay::IdentifiantEnceinte& id) const {
    const auto* piece = retenue(id);
    return piece ? piece->genre : std::nullopt;
}

std::vector<std::pair<AuralinAirPlay::IdentifiantEnceinte, PieceRetenue>>
Preferences::dernieresPieces() const {
    std::vector<std::pair<AuralinAirPlay::IdentifiantEnceinte, PieceRetenue>> allumees;
    for (const auto& [id, piece] : pieces())
        if (piece.allumee) allumees.emplace_back(AuralinAirPlay::IdentifiantEnceinte(id), piece);
    // Stable, so rooms whose names compare equal keep the order of the map.
    std::stable_sort(allumees.begin(), allumees.end(), [](const auto& a, const auto& b) {
        return AuralinPlateforme::compareNaturellement(a.second.nom, b.second.nom) < 0;
    });
    return allumees;
}

void Preferences::enregistre(PieceRetenue piece, const AuralinAirPlay::IdentifiantEnceinte& id,
                             bool regroupe) {
    // An equal record returns before touching the delayed write, which stays planned if there is
    // one.
    if (const auto* avant = retenue(id); avant && *avant == piece) return;
    pieces.modifie([&](PiecesRetenues& p) { p.insert_or_assign(id.valeurBrute(), std::move(piece)); });
    if (regroupe) {
        // A wait already running is not restarted, so a steady flow of changes cannot postpone the
        // write: changes at 0, 0.4 and 0.8 s are all stored by the one due at 1 s.
        if (!ecriturePlanifiee_.valide()) planifieEcriture();
        return;
    }
    // The write below encodes all the rooms, including grouped changes still waiting, so the
    // delayed one has nothing left to do.
    annuleEcriturePlanifiee();
    ecris();
}

void Preferences::oublieDernieresPieces() {
    // Identifiers are gathered first so that the map is not modified while it is being walked.
    std::vector<std::string> allumees;
    for (const auto& [id, piece] : pieces())
        if (piece.allumee) allumees.push_back(id);
    for (const auto& id : allumees)
        pieces.modifie([&id](PiecesRetenues& p) { p.at(id).allumee = false; });
    ecris();
}

asio::awaitable<void> Preferences::ecrisEnAttente() {
    // The coroutine itself holds only a plain `this`; this reference keeps the object alive across
    // the suspension.
    const auto soi = shared_from_this();
    if (ecriturePlanifiee_.valide()) {
        annuleEcriturePlanifiee();
        rangePieces();
    }
    // Also when nothing changed: a write that failed is tried again, and one with nothing new is no write.
    demandeEcriture();
    co_await attendsEcritures();
}

asio::awaitable<void> Preferences::attendsEcritures() {
    const auto soi = shared_from_this();
    if (!ecritureEnCours_) co_return;
    // A copy of the handle, because a later request may replace the member during the wait. One
    // wait is enough, as the task ends only once the requests made during its saves are served.
    const auto ecrivain = ecrivain_;
    co_await ecrivain.resultat();
}

void Preferences::planifieEcriture() {
    const auto numero = ++planification_;
    // Holds a weak reference, so a pending wait does not keep the preferences alive.
    ecriturePlanifiee_ = lance(principal_, [faible = weak_from_this(), numero]() -> asio::awaitable<void> {
        if (!co_await dors(delaiRegroupement)) co_return;
        const auto preferences = faible.lock();
        if (!preferences || preferences->planification_ != numero) co_return;
        // Emptied before writing, since `enregistre` plans a new wait only when this handle is not
        // valid.
        preferences->ecriturePlanifiee_ = {};
        preferences->ecris();
    });
}

void Preferences::annuleEcriturePlanifiee() {
    if (!ecriturePlanifiee_.valide()) return;
    ecriturePlanifiee_.annule();
    ecriturePlanifiee_ = {};
    // Cancelling may come too late for a wait that has already ended: a task numbered 4 then finds
    // 5 and gives up.
    ++planification_;
}

void Preferences::note(const std::string& ligne) const {
    if (journal_) journal_("préférences : " + ligne);
}

} // namespace Auralin
