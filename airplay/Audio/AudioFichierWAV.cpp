#include "airplay/Audio/AudioFichierWAV.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Nombres.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>

namespace AuralinAirPlay {

namespace {

constexpr auto ordreWAV = OrdreOctets::petitBoutiste;
constexpr std::int64_t tailleEnTeteBloc = 8;
constexpr std::int64_t tailleFmtMinimale = 16;
constexpr std::uint16_t codePCM = 1;
constexpr std::uint16_t codeExtensible = 65534;
constexpr std::int64_t positionSousFormat = 24;

bool porte(OctetsVue donnee, std::int64_t position, std::string_view texte) {
    return std::ranges::equal(donnee.subspan(static_cast<std::size_t>(position), texte.size()), texte,
                              [](std::uint8_t octet, char c) { return octet == static_cast<std::uint8_t>(c); });
}

struct FormatLu {
    std::uint32_t frequence;
    std::uint16_t canaux;
};

// Checks a "fmt " chunk whose body starts at `corps` and holds `taille` bytes (at least 16), in the order
// that decides which fault is reported first.
FormatLu litFormat(OctetsVue donnee, std::int64_t corps, std::int64_t taille) {
    if (taille < tailleFmtMinimale) throw ErreurAirPlay::audio("bloc fmt du WAV trop court");
    const auto code = *lit<std::uint16_t>(donnee, corps, ordreWAV);
    const auto canaux = *lit<std::uint16_t>(donnee, corps + 2, ordreWAV);
    const auto frequence = *lit<std::uint32_t>(donnee, corps + 4, ordreWAV);
    const auto bits = *lit<std::uint16_t>(donnee, corps + 14, ordreWAV);
    if (code != codePCM) {
        // An extensible file names its real format in its sub-format, which may lie past the end of the file.
        const auto sousFormat =
            code == codeExtensible ? lit<std::uint16_t>(donnee, corps + positionSousFormat, ordreWAV) : std::optional(code);
        if (code != codeExtensible || sousFormat != codePCM)
            throw ErreurAirPlay::audio("WAV codé en " + (sousFormat ? Auralin::texteEntier(*sousFormat) : std::string("?")) +
                                       ", seul le PCM entier est lu");
    }
    if (bits != 16)
        throw ErreurAirPlay::audio("WAV en " + Auralin::texteEntier(bits) + " bits, seul le 16 bits est lu");
    if (canaux != 1 && canaux != 2)
        throw ErreurAirPlay::audio("WAV à " + Auralin::texteEntier(canaux) + " canaux, 1 ou 2 attendus");
    if (frequence == 0) throw ErreurAirPlay::audio("WAV à 0 Hz");
    return {frequence, canaux};
}

std::vector<std::int16_t> litEchantillons(OctetsVue donnee, std::int64_t corps, std::int64_t taille) {
    std::vector<std::int16_t> echantillons(static_cast<std::size_t>(taille / 2));
    for (std::size_t i = 0; i < echantillons.size(); ++i)
        echantillons[i] = *lit<std::int16_t>(donnee, corps + static_cast<std::int64_t>(2 * i), ordreWAV);
    return echantillons;
}

Octets litFichier(const std::filesystem::path& fichier) {
    const auto echec = [&fichier](int code) {
        return ErreurAirPlay::audio("lecture de " + fichier.filename().string() + " impossible : " +
                                    std::generic_category().message(code));
    };
    const int descripteur = ::open(fichier.c_str(), O_RDONLY | O_CLOEXEC);
    if (descripteur < 0) throw echec(errno);
    Octets contenu;
    std::uint8_t morceau[65536];
    for (;;) {
        const ssize_t lus = ::read(descripteur, morceau, sizeof morceau);
        if (lus == 0) break;
        if (lus < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(descripteur);
            throw echec(code);
        }
        contenu.insert(contenu.end(), morceau, morceau + lus);
    }
    ::close(descripteur);
    return contenu;
}

} // namespace

AudioFichierWAV AudioFichierWAV::depuisDonnee(OctetsVue donnee) {
    const auto fin = static_cast<std::int64_t>(donnee.size());
    if (fin < 12 || !porte(donnee, 0, "RIFF") || !porte(donnee, 8, "WAVE"))
        throw ErreurAirPlay::audio("pas un fichier WAV (en-tête RIFF/WAVE absent)");

    std::optional<FormatLu> format;
    std::optional<std::vector<std::int16_t>> echantillons;
    // Chunks after both a format and the data are never looked at.
    for (std::int64_t p = 12; fin - p >= tailleEnTeteBloc && !(format && echantillons);) {
        const std::int64_t corps = p + tailleEnTeteBloc;
        const std::int64_t taille = std::min<std::int64_t>(*lit<std::uint32_t>(donnee, p + 4, ordreWAV), fin - corps);
        if (porte(donnee, p, "fmt "))
            format = litFormat(donnee, corps, taille);
        else if (porte(donnee, p, "data"))
            echantillons = litEchantillons(donnee, corps, taille);
        // A chunk of odd size is followed by one pad byte.
        p = corps + taille + taille % 2;
    }
    if (!format) throw ErreurAirPlay::audio("bloc fmt absent du WAV");
    if (!echantillons) throw ErreurAirPlay::audio("bloc data absent du WAV");
    echantillons->resize(echantillons->size() - echantillons->size() % format->canaux);
    return AudioFichierWAV(FormatEntree{.frequence = static_cast<double>(format->frequence), .canaux = format->canaux},
                           std::move(*echantillons));
}

AudioFichierWAV AudioFichierWAV::contenuDe(const std::filesystem::path& fichier) {
    return depuisDonnee(litFichier(fichier));
}

std::int64_t AudioFichierWAV::images() const noexcept {
    return static_cast<std::int64_t>(echantillons_.size()) / format_.canaux;
}

double AudioFichierWAV::duree() const noexcept { return static_cast<double>(images()) / format_.frequence; }

std::vector<float> AudioFichierWAV::flottants() const {
    std::vector<float> resultat(echantillons_.size());
    std::ranges::transform(echantillons_, resultat.begin(),
                           [](std::int16_t echantillon) { return static_cast<float>(echantillon) / 32768.0F; });
    return resultat;
}

} // namespace AuralinAirPlay
