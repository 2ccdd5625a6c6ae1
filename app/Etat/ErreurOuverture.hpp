#pragma once
// Why the login item is not as wished: a refused request with its error code, or a status the program does
// not know.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Auralin {

class ErreurOuverture {
public:
    enum class Cas : std::uint8_t { inscription, retrait, etatInconnu };

    static ErreurOuverture inscription(std::int64_t code) noexcept { return {Cas::inscription, code}; }
    static ErreurOuverture retrait(std::int64_t code) noexcept { return {Cas::retrait, code}; }
    static ErreurOuverture etatInconnu(std::int64_t statut) noexcept { return {Cas::etatInconnu, statut}; }

    Cas cas() const noexcept { return cas_; }
    // The error code, or the unknown status.
    std::int64_t nombre() const noexcept { return nombre_; }

    friend bool operator==(const ErreurOuverture&, const ErreurOuverture&) = default;

private:
    ErreurOuverture(Cas cas, std::int64_t nombre) noexcept : cas_(cas), nombre_(nombre) {}

    Cas cas_;
    std::int64_t nombre_;
};

} // namespace Auralin

template <> struct std::hash<Auralin::ErreurOuverture> {
    std::size_t operator()(const Auralin::ErreurOuverture& e) const noexcept {
        return std::hash<std::int64_t>{}(e.nombre()) * 3 + static_cast<std::size_t>(e.cas());
    }
};
