#pragma once
// Sets (or unsets) an environment variable for the life of the object, then puts back what was there.

#include <stdlib.h>

#include <optional>
#include <string>

namespace AuralinTests {

class VariableEnvironnement {
public:
    VariableEnvironnement(const char* nom, const std::optional<std::string>& valeur) : nom_(nom) {
        if (const char* avant = ::getenv(nom)) avant_ = avant;
        valeur ? ::setenv(nom, valeur->c_str(), 1) : ::unsetenv(nom);
    }
    ~VariableEnvironnement() {
        avant_ ? ::setenv(nom_.c_str(), avant_->c_str(), 1) : ::unsetenv(nom_.c_str());
    }
    VariableEnvironnement(const VariableEnvironnement&) = delete;
    VariableEnvironnement& operator=(const VariableEnvironnement&) = delete;

private:
    std::string nom_;
    std::optional<std::string> avant_;
};

} // namespace AuralinTests
