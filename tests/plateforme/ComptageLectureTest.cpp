// A recording's runs as its reader gets them: data in whole frames, and what the sound server did not deliver
// (a hole, an index gone past frames never sent) told as skipped, once.

#include "plateforme/ComptageLecture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace AuralinPlateforme;

namespace {

class LecteurNote final : public LecteurPrise {
public:
    void recois(const void*, std::size_t octets) noexcept override {
        notes.push_back("recois " + std::to_string(octets));
    }
    void saute(std::size_t images) noexcept override { notes.push_back("saute " + std::to_string(images)); }
    std::vector<std::string> notes;
};

TEST(ComptageLecture, LesTrousEtLIndexEnAvanceSontSautesUneFoisEtLesDonneesPassentEnImagesEntieres) {
    ComptageLecture comptage(8);
    LecteurNote lecteur;
    const std::vector<float> donnees(2 * 101, 0.25f);

    comptage.prends(donnees.data(), 800, &lecteur);
    comptage.recale(800, &lecteur);
    // A hole is in the server's index as well: told where it is, not again at the update.
    comptage.prends(nullptr, 1024 * 8, &lecteur);
    comptage.recale(800 + 8192, &lecteur);
    // A partial frame goes no further.
    comptage.prends(donnees.data(), 805, &lecteur);
    constexpr std::int64_t pris = 800 + 8192 + 805;
    // The server went past frames it never sent (pipewire-pulse behind a stalled reader).
    constexpr std::int64_t apresSaut = pris + 562624 * 8;
    comptage.recale(apresSaut, &lecteur);
    comptage.recale(apresSaut, &lecteur);
    // An index read behind the count is no loss; the count follows it and meets the next one.
    comptage.recale(apresSaut - 800, &lecteur);
    comptage.prends(donnees.data(), 800, &lecteur);
    comptage.recale(apresSaut, &lecteur);
    // Taken while no reader listens: counted, told to no one.
    comptage.prends(nullptr, 80, nullptr);
    comptage.recale(apresSaut + 80, &lecteur);

    EXPECT_EQ(lecteur.notes, (std::vector<std::string>{"recois 800", "saute 1024", "recois 800", "saute 562624",
                                                         "recois 800"}));
}

} // namespace
