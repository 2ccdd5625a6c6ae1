#pragma once
// Where the listener's key events come from: a source with a thread of its own that reports each event of a
// volume key and asks, at least every 100 ms, whether the keys are to be held now. A source that cannot
// pass an event on after receiving it holds the keys only while that answer is yes.

#include "app/Etat/EvenementTouche.hpp"
#include "app/Etat/RefusTouches.hpp"

#include <functional>
#include <memory>
#include <variant>

namespace Auralin {

class SourceTouches {
public:
    // Called on the source's thread; none of them may wait for anything.
    struct Rappels {
        std::function<void(const EvenementTouche&)> surEvenement;
        std::function<bool()> doitRetenir;
        // The system took the keys away (the keyboard changed under them); true: take them again.
        std::function<bool()> surDesactivation;
        // The source gave the keys up for good; nothing else is called after it.
        std::function<void(const RefusTouches&)> surAbandon;
    };

    virtual ~SourceTouches() = default;
    // Stops for good and gives the keys back; after it returns, no call comes any more. Idempotent.
    virtual void arrete() = 0;
};

// Opens a source over the given calls, or says why it cannot.
using FabriqueSourceTouches =
    std::function<std::variant<std::unique_ptr<SourceTouches>, RefusTouches>(SourceTouches::Rappels)>;

} // namespace Auralin
