#include "app/Panneau/RelaisQt.hpp"

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace Auralin {

RelaisQt::RelaisQt() : cible_(std::make_unique<QObject>()), filQt_(std::this_thread::get_id()) {}

RelaisQt::~RelaisQt() {
    ferme();
}

bool RelaisQt::poste(std::function<void()>& travail) {
    std::lock_guard verrou(garde_);
    if (!cible_) return false;
    // Events posted to one object run in the order they were posted.
    QMetaObject::invokeMethod(cible_.get(), std::move(travail), Qt::QueuedConnection);
    return true;
}

void RelaisQt::ferme() {
    std::unique_ptr<QObject> cible;
    {
        std::lock_guard verrou(garde_);
        cible = std::move(cible_);
    }
    // Deleting the object drops the events still posted to it, with what they hold: destroying that may post
    // again (and be refused), so the lock is not held here.
    cible.reset();
}

} // namespace Auralin
