#pragma once
// The program's login item: whether it opens at login, and the requests that change it. The status is read
// from the system at every call, never kept, so that a change made in the desktop's own settings shows.
// Calls block on the file system: make them off the main executor.

#include "plateforme/StatutDemarrage.hpp"

namespace AuralinPlateforme {

class ElementDemarrage {
public:
    virtual ~ElementDemarrage() = default;

    virtual StatutDemarrage statut() const = 0;
    // Both throw ErreurDemarrage when the system refuses; the item is then as it was.
    virtual void inscris() = 0;
    virtual void retire() = 0;
};

} // namespace AuralinPlateforme
