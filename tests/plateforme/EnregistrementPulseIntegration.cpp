// The recording of a sink's monitor against a real PulseAudio: what opens, what starts, and what is refused.

#include "plateforme/EnregistrementPulse.hpp"

#include "tests/commun/AttendsQue.hpp"
#include "tests/commun/PairSon.hpp"

#include <gtest/gtest.h>

#include <pulse/error.h>

#include <atomic>
#include <chrono>

using namespace AuralinPlateforme;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

class LecteurCompteur final : public LecteurPrise {
public:
    void recois(const void*, std::size_t octets) noexcept override { octets_ += octets; }
    void saute(std::size_t) noexcept override {}
    std::size_t octets() const { return octets_.load(); }

private:
    std::atomic<std::size_t> octets_ = 0;
};

// A recording opens once, and only one that opened starts: the opening of a source that does not exist fails
// and leaves nothing that a start could uncork, and a second opening is refused, the first one recording on.
TEST(EnregistrementPulse, SeulUnEnregistrementOuvertDemarreEtIlNeSOuvreQuUneFois) {
    PairSon serveur(ServeurSon::pulseaudio);
    LecteurCompteur lecteur;
    FormatPrise format;
    {
        EnregistrementPulse absent;
        EXPECT_NE(absent.ouvre("absent.monitor", serveur.frequence(), 100ms, format), 0);
        EXPECT_EQ(absent.demarre(lecteur), PA_ERR_BADSTATE);
    }
    EnregistrementPulse enregistrement;
    ASSERT_EQ(enregistrement.ouvre("speakers.monitor", serveur.frequence(), 100ms, format), 0);
    EXPECT_EQ(enregistrement.ouvre("other.monitor", serveur.frequence(), 100ms, format), PA_ERR_BADSTATE);
    ASSERT_EQ(enregistrement.demarre(lecteur), 0);
    // A fresh null sink of PulseAudio renders every 2 s until it is woken.
    serveur.pactl("suspend-sink speakers 1");
    serveur.pactl("suspend-sink speakers 0");
    EXPECT_TRUE(attendsQue([&] { return lecteur.octets() > 0; }));
}

} // namespace
