// The recording against real sound servers where frames go missing. At a change of PipeWire's quantum the
// music lost goes inside PipeWire, ahead of the sink's monitor (its sink takes a quantum of the new size from
// a buffer the app filled for the old one and drops the rest): the recording loses nothing more and has
// nothing to count. When the reading stalls longer than the pulse server holds, what the server drops is
// counted exactly, and the stall as a stop of the recording. When PulseAudio itself stalls, it then hands over
// at once what it held back, faster than the rooms play it: what the sender's buffer cannot hold is counted
// as refused by it. And a fresh sink's recording starts without waiting for the sink's own render period.

#include "app/CaptureApp/Capture.hpp"

#include "tests/commun/EnvoiAudioEnregistreur.hpp"
#include "tests/commun/PairSon.hpp"
#include "tests/commun/ParcoursSignal.hpp"
#include "tests/commun/PidsPair.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

using namespace Auralin;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

// A sender whose first write past `apres` frames blocks for `duree`: the sound server's loop thread, which
// writes, stands still meanwhile, as on a machine that stalls.
class EnvoiQuiSeFige final : public EnvoiAudioEnregistreur {
public:
    EnvoiQuiSeFige(std::int64_t capacite, std::int64_t apres, std::chrono::milliseconds duree)
        : EnvoiAudioEnregistreur(capacite), apres_(apres), duree_(duree) {}

    std::int64_t ecrit(const float* echantillons, std::int64_t images) noexcept override {
        if (!figee_.load() && this->images() >= apres_) {
            figee_.store(true);
            std::this_thread::sleep_for(duree_);
            repartie_.store(true);
        }
        return EnvoiAudioEnregistreur::ecrit(echantillons, images);
    }
    bool repartie() const { return repartie_.load(); }

private:
    std::int64_t apres_;
    std::chrono::milliseconds duree_;
    std::atomic<bool> figee_ = false;
    std::atomic<bool> repartie_ = false;
};

// The graph's cycles while only the capture and the app play: 2048 frames; PipeWire takes powers of two, and
// nothing these two streams ask puts it below 1024.
constexpr std::int64_t diviseurCycles = 1024;

class EnregistrementSurPipeWire : public testing::Test {
protected:
    // The app playing, its capture writing into `envoi`.
    void lance(std::shared_ptr<EnvoiAudioEnregistreur> envoi) {
        app_ = std::make_unique<AppMusique>(fichier_, "spotify", "com.exemple.spotify");
        const auto client = serveur_.clientQuiJoue("spotify");
        ASSERT_TRUE(client);
        capture_ = std::make_unique<Capture>(std::move(envoi));
        capture_->prepare({*client});
        capture_->lance(true);
    }
    // The frames written once `images` more have come.
    std::int64_t attendsImages(const EnvoiAudioEnregistreur& envoi, std::int64_t images) {
        const auto but = envoi.images() + images;
        EXPECT_TRUE(attendsQue([&] { return envoi.images() >= but; }, 20s));
        return envoi.images();
    }
    // How the capture follows the file from a fifth of a second after the first sound (PipeWire loses a few
    // milliseconds around the move).
    ParcoursSignal suivi(const EnvoiAudioEnregistreur& envoi) const {
        const auto recu = envoi.echantillons();
        const auto premier = std::find_if(recu.begin(), recu.end(), [](float x) { return x != 0; }) - recu.begin();
        return parcours(signal_, recu, static_cast<std::size_t>(premier / 2) + frequence() / 5);
    }
    std::int64_t frequence() const { return serveur_.frequence(); }

    PairSon serveur_{ServeurSon::pipewire};
    std::string fichier_ = serveur_.dossier() + "/signal.wav";
    std::vector<std::int16_t> signal_ = ecrisSignal(fichier_, serveur_.frequence(), 30);
    std::unique_ptr<AppMusique> app_;
    std::unique_ptr<Capture> capture_;
};

TEST_F(EnregistrementSurPipeWire, UnChangementDeQuantumNePerdQueCeQuePipeWireJetteAvantLeMoniteur) {
    const auto envoi = std::make_shared<EnvoiAudioEnregistreur>(frequence() * 20);
    ASSERT_NO_FATAL_FAILURE(lance(envoi));
    // The graph runs at its largest quantum, 2048 frames, below the recording's 100 ms fragment; forced to
    // 1024 for a second, as a desktop tool does, then let go.
    attendsImages(*envoi, frequence());
    ASSERT_TRUE(serveur_.regleGraphe("clock.force-quantum", "1024"));
    const auto force = envoi->images();
    attendsImages(*envoi, frequence());
    ASSERT_TRUE(serveur_.regleGraphe("clock.force-quantum", "0"));
    const auto rendu = attendsImages(*envoi, frequence());
    capture_->arrete();

    const auto parcouru = suivi(*envoi);
    ASSERT_TRUE(parcouru.debut) << "le son capturé n'est pas le fichier joué";
    EXPECT_EQ(parcouru.etrangeres, 0u);
    // Missing frames only where the quantum changed, at most the difference of the two quanta; silence the
    // graph played when late (a busy machine) is allowed anywhere, as in a plain capture.
    for (const auto& rupture : parcouru.ruptures) {
        EXPECT_GE(rupture.saut, 0) << "images rejouées à l'image " << rupture.image;
        if (rupture.zeros > 0) continue;
        EXPECT_GE(rupture.image, static_cast<std::size_t>(force)) << "saut de " << rupture.saut << " images";
        EXPECT_LE(rupture.image, static_cast<std::size_t>(rendu)) << "saut de " << rupture.saut << " images";
    }
    EXPECT_LE(parcouru.manquantes(), 2048 - 1024);
    RecordProperty("imagesPerduesDansPipeWire", static_cast<int>(parcouru.manquantes()));
    // The recording itself skipped nothing: there was nothing for it to count (a stop of a busy machine's
    // server aside, which is counted apart).
    const auto compteurs = capture_->compteurs();
    EXPECT_EQ(compteurs.imagesSauteesParLeServeur, 0);
    EXPECT_EQ(compteurs.imagesPerdues, compteurs.imagesSansEnregistrement);
}

TEST_F(EnregistrementSurPipeWire, UneLectureFigeeAuDelaDuTamponDuServeurCompteExactementCeQuIlAJete) {
    // The pulse server holds 4 MiB of a recording, 10.9 s of stereo floats at 48 kHz: a stall of 13 s outlasts
    // it, and the server drops all but its newest fragment.
    const auto envoi = std::make_shared<EnvoiQuiSeFige>(frequence() * 20, frequence(), 13s);
    ASSERT_NO_FATAL_FAILURE(lance(envoi));
    ASSERT_TRUE(attendsQue([&] { return envoi->repartie(); }, 30s));
    // The skip is told at the next timing update, within 2 s.
    ASSERT_TRUE(attendsQue([&] { return capture_->compteurs().imagesSauteesParLeServeur > 0; }, 10s));
    attendsImages(*envoi, frequence() / 2);
    capture_->arrete();

    const auto parcouru = suivi(*envoi);
    ASSERT_TRUE(parcouru.debut) << "le son capturé n'est pas le fichier joué";
    EXPECT_EQ(parcouru.etrangeres, 0u);
    for (const auto& rupture : parcouru.ruptures)
        EXPECT_GE(rupture.saut, 0) << "images rejouées à l'image " << rupture.image;
    // The server counts what it dropped on its own timeline, the file on the app's: they differ by the silence
    // the graph played into the dropped stretch when the app fell behind (a busy machine), whole cycles of it.
    const auto compteurs = capture_->compteurs();
    const auto manquantes = parcouru.manquantes();
    EXPECT_GT(manquantes, 10 * frequence());
    // The stall is also a stop of the recording, whose silence the rooms would get: what the server dropped
    // in it is lost once.
    EXPECT_EQ(compteurs.arretsEnregistrement, 1);
    EXPECT_GE(compteurs.dureeArrets, 13s);
    EXPECT_EQ(compteurs.imagesPerdues,
              std::max(compteurs.imagesSauteesParLeServeur, compteurs.imagesSansEnregistrement));
    const auto silenceJete = compteurs.imagesSauteesParLeServeur - manquantes;
    EXPECT_GE(silenceJete, 0);
    EXPECT_LE(silenceJete, frequence());
    EXPECT_EQ(silenceJete % diviseurCycles, 0) << silenceJete << " images de plus que le saut dans le fichier";
    RecordProperty("imagesJeteesParLeServeur", static_cast<int>(compteurs.imagesSauteesParLeServeur));
    RecordProperty("imagesManquantesAuFichier", static_cast<int>(manquantes));
}

// A sender as the library's: a buffer of `capacite` frames that the rooms play at the rate from the first frame
// on, silence when it runs dry; what comes faster than that, beyond the buffer, is refused. What it takes is
// kept.
class EnvoiAuRythme final : public EnvoiAudioEnregistreur {
public:
    EnvoiAuRythme(std::int64_t capacite, double frequence, std::int64_t garde)
        : EnvoiAudioEnregistreur(garde), capacite_(capacite), frequence_(frequence) {}

    std::int64_t ecrit(const float* echantillons, std::int64_t images) noexcept override {
        const auto maintenant = HorlogeContinue::now();
        if (dernier_) {
            const auto jouees = std::chrono::duration<double>(maintenant - *dernier_).count() * frequence_;
            enAttente_ = std::max<std::int64_t>(0, enAttente_ - static_cast<std::int64_t>(jouees));
        }
        dernier_ = maintenant;
        const auto prises = EnvoiAudioEnregistreur::ecrit(echantillons, std::min(images, capacite_ - enAttente_));
        enAttente_ += prises;
        return prises;
    }

private:
    std::int64_t capacite_;
    double frequence_;
    std::optional<Instant> dernier_;
    std::int64_t enAttente_ = 0;
};

// PulseAudio stopped for 12 s (SIGSTOP, as a machine that stalls it), then let go: the null sink renders at
// once the time it missed, mostly silence where the app could not keep up, and the recording hands it over
// in a burst. A buffer of the library's size takes 4.35 s of it and refuses the rest, counted apart among the
// lost frames beside the stop's silence: the causes add up to the lost frames.
TEST(EnregistrementSurPulseAudio, UnServeurFigeRendDUnCoupCeQuIlARetenuEtLEnvoiCompteCeQuIlRefuse) {
    PairSon serveur(ServeurSon::pulseaudio);
    const auto frequence = serveur.frequence();
    const auto fichier = serveur.dossier() + "/signal.wav";
    const auto signal = ecrisSignal(fichier, frequence, 40);
    AppMusique app(fichier, "spotify", "com.exemple.spotify");
    const auto client = serveur.clientQuiJoue("spotify");
    ASSERT_TRUE(client);
    const auto envoi = std::make_shared<EnvoiAuRythme>(192000, frequence, 40 * frequence);
    Capture capture(envoi);
    capture.prepare({*client});
    capture.lance(true);
    ASSERT_TRUE(attendsQue([&] { return envoi->images() >= frequence; }, 20s));

    const auto pulseaudio = pidDuPair(serveur.dossier(), "pulseaudio");
    ASSERT_NE(pulseaudio, 0);
    {
        ::kill(pulseaudio, SIGSTOP);
        const ReveilALaFin reveil{pulseaudio};
        std::this_thread::sleep_for(12s);
    }
    ASSERT_TRUE(attendsQue([&] { return capture.compteurs().arretEnCours == Duree::zero(); }, 20s));
    const auto apres = envoi->images();
    ASSERT_TRUE(attendsQue([&] { return envoi->images() >= apres + 3 * frequence; }, 20s));
    capture.arrete();

    const auto c = capture.compteurs();
    EXPECT_GE(c.arretsEnregistrement, 1);
    EXPECT_GE(c.dureeArrets, 11s);
    EXPECT_GT(c.imagesRefuseesParLEnvoi, 0);
    EXPECT_EQ(c.imagesAuDelaDeLaCopie, 0);
    // What the server skipped may fall in the stop and count there once.
    const auto sauteesPerdues = c.imagesPerdues - c.imagesRefuseesParLEnvoi - c.imagesSansEnregistrement;
    EXPECT_GE(sauteesPerdues, 0);
    EXPECT_LE(sauteesPerdues, c.imagesSauteesParLeServeur);
    // The music missing from what reached the sender is among the frames counted lost (the server's catch-up
    // may cut into the app's stream by a few frames of its own, which it does not count).
    const auto parcouru = parcours(signal, envoi->echantillons());
    ASSERT_TRUE(parcouru.debut) << "le son capturé n'est pas le fichier joué";
    EXPECT_LE(parcouru.manquantes(), c.imagesRefuseesParLEnvoi + c.imagesSauteesParLeServeur);
    RecordProperty("imagesRefuseesParLEnvoi", static_cast<int>(c.imagesRefuseesParLEnvoi));
    RecordProperty("imagesSansEnregistrement", static_cast<int>(c.imagesSansEnregistrement));
    RecordProperty("imagesSauteesParLeServeur", static_cast<int>(c.imagesSauteesParLeServeur));
    RecordProperty("imagesManquantesAuFichier", static_cast<int>(parcouru.manquantes()));
}

// A sender that notes when the first write came: the recording's loop thread writes.
class EnvoiQuiNoteLaPremiereArrivee final : public EnvoiAudioEnregistreur {
public:
    using EnvoiAudioEnregistreur::EnvoiAudioEnregistreur;

    std::int64_t ecrit(const float* echantillons, std::int64_t images) noexcept override {
        if (!premiere_.load(std::memory_order_relaxed))
            premiere_.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_release);
        return EnvoiAudioEnregistreur::ecrit(echantillons, images);
    }
    std::optional<std::chrono::steady_clock::time_point> premiere() const {
        const auto instant = premiere_.load(std::memory_order_acquire);
        if (instant == 0) return std::nullopt;
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(instant));
    }

private:
    std::atomic<std::chrono::steady_clock::rep> premiere_ = 0;
};

// A fresh null sink of PulseAudio renders every 2 s until it is suspended and resumed with its reader
// attached: the capture's first frames then came 2 s after the start, the app's sound held back meanwhile.
// Woken, the sink renders at the recording's fragment from the start: PulseAudio hands the first frames (part
// of a fragment) a few milliseconds after it, PipeWire, whose graph drives its sink from the start, a whole
// fragment about 90 ms after it.
class EnregistrementSurServeur : public testing::TestWithParam<ServeurSon> {};

TEST_P(EnregistrementSurServeur, UneSortieNeuveRendSesPremieresImagesSansAttendreSaPeriode) {
    PairSon serveur(GetParam());
    const auto frequence = serveur.frequence();
    const auto fichier = serveur.dossier() + "/signal.wav";
    ecrisSignal(fichier, frequence, 30);
    AppMusique app(fichier, "spotify", "com.exemple.spotify");
    const auto client = serveur.clientQuiJoue("spotify");
    ASSERT_TRUE(client);
    const auto envoi = std::make_shared<EnvoiQuiNoteLaPremiereArrivee>(frequence);
    Capture capture(envoi);
    capture.prepare({*client});
    const auto lancement = std::chrono::steady_clock::now();
    capture.lance(true);
    ASSERT_TRUE(attendsQue([&] { return envoi->premiere().has_value(); }, 20s));
    capture.arrete();

    const auto delai = std::chrono::duration_cast<std::chrono::milliseconds>(*envoi->premiere() - lancement);
    EXPECT_LT(delai, 1s) << "les premières images viennent " << delai.count() << " ms après le démarrage";
    RecordProperty("msJusquAuxPremieresImages", static_cast<int>(delai.count()));
}

INSTANTIATE_TEST_SUITE_P(Serveurs, EnregistrementSurServeur,
                         testing::Values(ServeurSon::pulseaudio, ServeurSon::pipewire),
                         [](const auto& info) { return nomServeur(info.param); });

} // namespace
