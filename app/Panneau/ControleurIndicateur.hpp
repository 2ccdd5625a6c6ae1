#pragma once
// The volume indicator: a small floating window at the top right of the screen that shows where each
// volume-key press sent the volume (a room's name or a count of rooms), a speaker for the level and a level
// bar, and goes away 1.5 s after the last press. It takes no click, no focus and no key, and it never shows
// while the panel is open: a press made then is remembered as handled and never shown later. Opening the
// panel hides it at once (`masque`).
//
// It follows the state's last applied press by its number: a new number is a new press to show, the same
// one again or none changes nothing. Everything runs on the main executor; the erase waits on the
// continuous clock.

#include "app/Etat/ReglageTouches.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/SuiviContinu.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QQmlEngine;

namespace Auralin {

class FenetreFlottante;
class Palette;
class VueHote;

class ControleurIndicateur : public QObject {
    Q_OBJECT

public:
    using Journal = std::function<void(const std::string&)>;

    // The figures of the last erase, those of its log line.
    struct Effacement {
        double apresDernierePression = 0;
        double montreDurant = 0;
        int misesAJour = 0;
    };

    // `dernierReglage` reads the state's last applied press (an observed read: the indicator follows it);
    // `panneauOuvert` tells whether the panel is open now. The window is made in `moteur`'s views, in the
    // appearance of `palette`; both outlive the indicator.
    ControleurIndicateur(asio::any_io_executor principal, std::function<std::optional<ReglageTouches>()> dernierReglage,
                         std::function<bool()> panneauOuvert, Journal journal, QQmlEngine& moteur, Palette& palette);
    ~ControleurIndicateur() override;

    // Hides the indicator at once when it shows, and logs its erase.
    void masque();

    bool visible() const noexcept { return visible_; }
    FenetreFlottante* fenetre() const noexcept { return fenetre_.get(); }
    int fenetresCreees() const noexcept { return fenetresCreees_; }
    const std::optional<Effacement>& dernierEffacement() const noexcept { return dernierEffacement_; }

private:
    void suis();
    void montre(const ReglageTouches& reglage);
    void creeFenetre();
    void place();
    void programmeEffacement();
    void efface();
    // Fades are instant under Reduce Motion and without a compositor (a see-through window would show black).
    bool fonduInstantane() const;
    void fondu(double opacite, Duree duree);

    asio::any_io_executor principal_;
    std::function<std::optional<ReglageTouches>()> dernierReglage_;
    std::function<bool()> panneauOuvert_;
    Journal journal_;
    QQmlEngine& moteur_;
    Palette& palette_;

    std::unique_ptr<FenetreFlottante> fenetre_;
    VueHote* vue_ = nullptr;
    bool visible_ = false;
    std::optional<Tache<void>> effacement_;
    std::optional<int> dernierNumero_;
    int fenetresCreees_ = 0;
    int misesAJour_ = 0;
    std::optional<Instant> apparition_;
    std::optional<Instant> derniereMiseAJour_;
    std::optional<Effacement> dernierEffacement_;
    SuiviContinu suivi_;
};

} // namespace Auralin
