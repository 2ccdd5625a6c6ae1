#pragma once
// The application's settings and retained rooms: observed fields over a settings store, read once at
// creation. Each plain setting is written at once by its writer here; the retained rooms are written at once
// or, for grouped changes, one second after the first change of a burst (a wait on the main executor).
//
// A writer changes the fields at once and asks for a write; the file itself is written on the background
// pool, never on the main executor. One write is under way at a time, always of the newest values: the
// changes asked meanwhile are stored together by the next one, so an older document never lands over a
// newer one. `ecrisEnAttente` waits until everything is on disk, for the quit.
//
// The user's store is $XDG_CONFIG_HOME/auralin/preferences.json (MagasinReglages), one member per key:
//   "ouvertureAuDemarrage", "ouvertureAuDemarrageAppliquee", "reprendDernieresPieces", "touchesVolume",
//   "captureAccordee" (booleans), "source" (the forced app's stored key; absent for the automatic choice),
//   "piecesRetenues" (a string holding the compact JSON of the retained rooms, CodagePiecesRetenues), and
//   "piecesRetenuesIllisibles": an array of the texts of retained rooms that could not be read, kept there
//   rather than lost when the rooms are written again.

#include "app/Etat/CodagePiecesRetenues.hpp"
#include "app/Etat/MagasinReglages.hpp"
#include "app/Etat/PieceRetenue.hpp"

#include "airplay/Contrat/IdentifiantEnceinte.hpp"
#include "fondation/Observation.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Auralin {

class Preferences : public std::enable_shared_from_this<Preferences> {
    struct Cle {};

public:
    using Journal = MagasinReglages::Journal;

    // Reads every setting from `magasin` now. `principal` is the main executor, where every operation runs,
    // the grouped write waits and each write comes back; `journal` takes the French lines on unreadable
    // settings and failed writes. A write under way keeps the preferences alive until it ends.
    static std::shared_ptr<Preferences> cree(asio::any_io_executor principal, MagasinReglages magasin,
                                             Journal journal = {});
    // The user's settings file.
    static std::shared_ptr<Preferences> utilisateur(asio::any_io_executor principal, Journal journal);
    static std::filesystem::path cheminUtilisateur();
    // A store for preview scenes: empty, in memory only; the user's settings are never read nor written.
    static std::shared_ptr<Preferences> apercu(asio::any_io_executor principal);

    Preferences(Cle, asio::any_io_executor principal, MagasinReglages magasin, Journal journal);

private:
    RegistreObservation registre_; // before the fields, which refer to it

public:
    // Observed fields. Change them through the writers below, which also store them.
    Observable<bool> ouvertureAuDemarrage{registre_, false};
    // The open-at-login value last applied to or found in the system; none until the first time.
    Observable<std::optional<bool>> ouvertureAppliquee{registre_};
    Observable<bool> reprendDernieresPieces{registre_, false};
    Observable<bool> touchesVolume{registre_, false};
    // The stored key of the app forced as the source; none for the automatic choice.
    Observable<std::optional<std::string>> source{registre_};
    // The capture has worked at least once.
    Observable<bool> captureAccordee{registre_, false};
    // By the speaker identifier's text.
    Observable<PiecesRetenues> pieces{registre_};

    // Writers of the plain settings: the field, then its key stored at once.
    void regleOuvertureAuDemarrage(bool valeur);
    void noteOuvertureAppliquee(bool valeur);
    void regleReprendDernieresPieces(bool valeur);
    void regleTouchesVolume(bool valeur);
    void regleSource(std::optional<std::string> bundle);
    // Once true, never false again.
    void noteCaptureAccordee();

    // What is retained of one room.
    std::optional<double> volumeDe(const AuralinAirPlay::IdentifiantEnceinte& id) const;
    std::optional<std::string> nomDe(const AuralinAirPlay::IdentifiantEnceinte& id) const;
    std::optional<GenrePiece> genreDe(const AuralinAirPlay::IdentifiantEnceinte& id) const;

    // The retained rooms that were on, by name as a file manager orders them.
    std::vector<std::pair<AuralinAirPlay::IdentifiantEnceinte, PieceRetenue>> dernieresPieces() const;

    // Records one room. An equal record changes nothing; otherwise the rooms are written at once, or with
    // `regroupe` one second after the first change of a burst (an immediate write also stores what waits).
    void enregistre(PieceRetenue piece, const AuralinAirPlay::IdentifiantEnceinte& id, bool regroupe);
    // Every room is recorded as off (none is removed), then the rooms are written at once.
    void oublieDernieresPieces();
    // For the quit, awaited on the main executor: does a waiting grouped write now, or retries a write that
    // failed, then waits until every write asked so far has ended (the journal says why one failed).
    asio::awaitable<void> ecrisEnAttente();
    // Waits until every write asked so far has ended, on disk or failed, and asks none.
    asio::awaitable<void> attendsEcritures();

private:
    const PieceRetenue* retenue(const AuralinAirPlay::IdentifiantEnceinte& id) const;
    void charge();
    void gardeIllisibles(const std::vector<std::string>& illisibles);
    void ecris();
    void rangePieces();
    void ecrisReglage(std::string_view cle, nlohmann::json valeur);
    void demandeEcriture();
    asio::awaitable<void> ecritLeMagasin();
    void planifieEcriture();
    void annuleEcriturePlanifiee();
    void note(const std::string& ligne) const;

    asio::any_io_executor principal_;
    MagasinReglages magasin_;
    Journal journal_;
    Tache<void> ecriturePlanifiee_;
    // Numbers the grouped writes: one that wakes after it was done or given up sees a newer number.
    std::uint64_t planification_ = 0;
    // The task writing the store, while `ecritureEnCours_`; it writes again as long as writes were asked
    // during its last one, counted by `ecrituresDemandees_`.
    Tache<void> ecrivain_;
    bool ecritureEnCours_ = false;
    std::uint64_t ecrituresDemandees_ = 0;
};

} // namespace Auralin
