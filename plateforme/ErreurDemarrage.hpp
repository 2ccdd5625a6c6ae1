#pragma once
// A login-item request that the system refused: its errno and a sentence for the log.

#include <stdexcept>
#include <string>

namespace AuralinPlateforme {

class ErreurDemarrage : public std::runtime_error {
public:
    ErreurDemarrage(int code, const std::string& description)
        : std::runtime_error(description), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

} // namespace AuralinPlateforme
