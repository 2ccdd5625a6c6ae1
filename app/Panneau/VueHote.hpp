#pragma once
// Puts a QML view into one of the panel's windows: the view is created from its file in the program's
// resources with the properties it is given, takes the window's width, sits at the top, and the window takes
// the view's ideal size once. Later changes of the ideal size do not resize the window by themselves: its
// owner follows `tailleIdeale` and places the window again. A click on a window that is not active acts on
// the first click (Qt delivers it; nothing here swallows it).

#include <QObject>
#include <QSize>
#include <QUrl>
#include <QVariantMap>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace Auralin {

class VueHote : public QObject {
    Q_OBJECT

public:
    // Fails with std::runtime_error naming the QML errors when the view cannot be created (a fault of the
    // program's own files).
    VueHote(QQmlEngine& moteur, const QUrl& vue, const QVariantMap& proprietes, QQuickWindow& fenetre);
    ~VueHote() override;

    QQuickItem* racine() const { return racine_; }
    // The view's ideal size: the window's width, the view's implicit height.
    QSize tailleIdeale() const;

Q_SIGNALS:
    void tailleIdealeChange(QSize taille);

private:
    QQuickItem* racine_ = nullptr;
};

} // namespace Auralin
