#pragma once
// The borderless window that floats over the desktop: the panel itself, its options menu and the volume
// indicator. It stays above other windows, has no task-bar entry and no frame, and is see-through where its
// content draws nothing. Escape, when no item of its content took it, runs `surEchap`; a window that does not
// take the keyboard never becomes active, so Escape typed while it is in front reaches the window below.

#include <QQuickWindow>

#include <functional>

namespace Auralin {

class FenetreFlottante : public QQuickWindow {
    Q_OBJECT

public:
    explicit FenetreFlottante(QWindow* parent = nullptr);

    // Runs on Escape; without it Escape does nothing.
    std::function<void()> surEchap;

    bool prendLeClavier() const { return prendLeClavier_; }
    void reglePrendLeClavier(bool prend);

    // Shows the window in front without asking the window manager to raise the application, and gives it
    // the keyboard when it takes it.
    void presente();

    // The window's content is a rounded shape of this radius. Without a compositor a see-through pixel shows
    // black: the window itself is then cut to that shape, at every size.
    void arrondis(qreal rayon);

protected:
    void keyPressEvent(QKeyEvent* evenement) override;

private:
    void decoupe();

    bool prendLeClavier_ = true;
    qreal rayon_ = 0;
};

} // namespace Auralin
