#pragma once
// Why the update engine failed a step: a text for people, and the domain and code it came from ("curl" and
// libcurl's code, "http" and the status, "flux", "signature", "installation"), for the log.

#include <stdexcept>
#include <string>

namespace Auralin {

class ErreurMiseAJour : public std::runtime_error {
public:
    ErreurMiseAJour(std::string description, std::string domaine, long code)
        : std::runtime_error(std::move(description)), domaine_(std::move(domaine)), code_(code) {}

    const std::string& domaine() const noexcept { return domaine_; }
    long code() const noexcept { return code_; }

private:
    std::string domaine_;
    long code_;
};

} // namespace Auralin
