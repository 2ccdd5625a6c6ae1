#pragma once
// The titled window of the first-launch, acknowledgements and updates windows: a normal window of fixed size
// titled "Auralin", that Escape closes as its close button would (its `closing` signal runs).

#include <QQuickWindow>

namespace Auralin {

class FenetreSimple : public QQuickWindow {
    Q_OBJECT

public:
    explicit FenetreSimple(QSize taille, QWindow* parent = nullptr);

    // Fixes the window's size to `taille` (its content's ideal size, once hosted).
    void fixeTaille(QSize taille);

protected:
    void keyPressEvent(QKeyEvent* evenement) override;
};

} // namespace Auralin
