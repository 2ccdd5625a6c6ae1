#include "app/shell/MenuBrut.hpp"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

namespace Auralin {

namespace {

// The desktop's speaker icon, dimmed; a drawn one when the icon theme has none.
QIcon iconeGrisee() {
    QIcon theme = QIcon::fromTheme(QStringLiteral("audio-speakers"));
    QPixmap image;
    if (!theme.isNull()) {
        image = theme.pixmap(64, QIcon::Disabled);
    } else {
        image = QPixmap(64, 64);
        image.fill(Qt::transparent);
        QPainter peintre(&image);
        peintre.setRenderHint(QPainter::Antialiasing);
        peintre.setPen(Qt::NoPen);
        peintre.setBrush(QColor(128, 128, 128));
        peintre.drawRoundedRect(QRectF(16, 6, 32, 52), 6, 6);
        peintre.setBrush(QColor(64, 64, 64));
        peintre.drawEllipse(QPointF(32, 38), 10, 10);
        peintre.drawEllipse(QPointF(32, 17), 4, 4);
    }
    return QIcon(image);
}

} // namespace

MenuBrut::MenuBrut(std::optional<std::string> probleme, std::function<void()> quitte)
    : probleme_(std::move(probleme)), quitte_(std::move(quitte)), menu_(std::make_unique<QMenu>()),
      element_(std::make_unique<QSystemTrayIcon>()) {
    element_->setIcon(iconeGrisee());
    element_->setToolTip(QStringLiteral("Auralin"));
    element_->setContextMenu(menu_.get());
    QObject::connect(menu_.get(), &QMenu::aboutToShow, [this] { remplis(); });
    remplis();
    element_->show();
}

MenuBrut::~MenuBrut() = default;

void MenuBrut::remplis() {
    menu_->clear();
    const std::string texte = probleme_.value_or("not ready");
    QAction* probleme = menu_->addAction(QStringLiteral("Auralin: ") + QString::fromStdString(texte));
    probleme->setEnabled(false);
    menu_->addSeparator();
    QAction* quitter = menu_->addAction(QStringLiteral("Quit Auralin"));
    quitter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quitter, &QAction::triggered, [this] {
        QTimer::singleShot(0, [quitte = quitte_] {
            if (quitte) quitte();
        });
    });
}

} // namespace Auralin
