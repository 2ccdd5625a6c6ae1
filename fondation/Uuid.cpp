#include "fondation/Uuid.hpp"

#include <cerrno>
#include <sys/random.h>
#include <system_error>

namespace Auralin {

Uuid Uuid::aleatoire() {
    std::array<std::uint8_t, 16> octets{};
    std::size_t lus = 0;
    while (lus < octets.size()) {
        const auto n = ::getrandom(octets.data() + lus, octets.size() - lus, 0);
        if (n > 0)
            lus += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    octets[6] = static_cast<std::uint8_t>((octets[6] & 0x0F) | 0x40); // version 4
    octets[8] = static_cast<std::uint8_t>((octets[8] & 0x3F) | 0x80); // RFC 4122 variant
    return Uuid(octets);
}

std::string Uuid::texte() const {
    static constexpr char chiffres[] = "0123456789ABCDEF";
    std::string texte;
    texte.reserve(36);
    for (std::size_t i = 0; i < octets_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) texte.push_back('-');
        texte.push_back(chiffres[octets_[i] >> 4]);
        texte.push_back(chiffres[octets_[i] & 0x0F]);
    }
    return texte;
}

} // namespace Auralin
