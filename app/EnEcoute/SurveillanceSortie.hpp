#pragma once
// An output watch that the tracker owns when it is made to watch sound output itself: which processes produce
// sound now, by their identifiers, and a call each time that set changes after the first reading.

#include "app/EnEcoute/AppEnEcoute.hpp"

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace Auralin {

class SurveillanceSortie {
public:
    virtual ~SurveillanceSortie() = default;
    // `surChangement` runs on the tracker's executor until `arrete`.
    virtual void demarre(std::function<void()> surChangement) = 0;
    virtual void arrete() = 0;
    // Whether one of the app's processes (its own or an auxiliary one) produces sound, at the last reading.
    virtual bool sortDuSon(AppEnEcoute app) const = 0;
    virtual std::set<std::string> processusQuiSortent() const = 0;
};

// What makes one for a tracker that watches sound output itself.
using FabriqueSurveillanceSortie = std::function<std::unique_ptr<SurveillanceSortie>()>;

} // namespace Auralin
