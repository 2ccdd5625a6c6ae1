#pragma once
// What a capture tells of other programs' streams that it sent back to the computer.

#include "app/CaptureApp/Capture.hpp"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace AuralinTests {

class Renvois {
public:
    explicit Renvois(Auralin::Capture& capture) {
        capture.quandRenvoi([this](const std::string& qui) {
            std::lock_guard verrou(garde_);
            qui_.push_back(qui);
        });
    }
    std::vector<std::string> qui() const {
        std::lock_guard verrou(garde_);
        return qui_;
    }
    bool contient(const std::string& qui) const {
        const auto tous = this->qui();
        return std::find(tous.begin(), tous.end(), qui) != tous.end();
    }

private:
    mutable std::mutex garde_;
    std::vector<std::string> qui_;
};

} // namespace AuralinTests
