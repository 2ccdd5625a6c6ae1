// The application's sender end to end, in a network namespace of the test's own: a real AirPlay 1 receiver
// (shairport-sync) and the AirPlay 2 test receiver, both announced by a real avahi-daemon and found by the
// facade's own discovery. The audio is fed as the capture thread feeds it, 10 ms of 48 kHz float at a time,
// and each room's output is compared bit for bit with what the block producer makes of the same input. The
// peers run in real time: no duration is asserted, each wait only has a generous bound.

#include "airplay/Audio/AudioDecodeurALAC.hpp"
#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "airplay/Decouverte/Decouverte.hpp"
#include "airplay/Groupe/EnvoiAirPlay.hpp"
#include "airplay/Groupe/GroupeSorties.hpp"
#include "fondation/Delai.hpp"
#include "fondation/Sommeil.hpp"
#include "tests/airplay/Groupe/BoutEnBout/CaptureAudioRTP.hpp"
#include "tests/airplay/Groupe/DossierTemporaire.hpp"
#include "tests/commun/AnnonceAvahi.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/BusSystemePrive.hpp"
#include "tests/commun/PairShairport.hpp"
#include "tests/commun/RecepteurAirPlay2.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using AuralinTests::avahiPublish;
using AuralinTests::avecDeuxPoints;

namespace {

constexpr std::int64_t imagesParTour = 480; // 10 ms at 48 kHz, as the capture thread hands them over
constexpr std::int64_t imagesSignal = 2 * 48000;
constexpr int toursPerdusAuPlus = 5;
const std::string idRecepteur2 = "02:00:00:00:00:01";

// Stereo noise from a fixed generator, without dither: never periodic, so found at one place only.
std::vector<float> signal(std::int64_t images, std::uint32_t graine) {
    std::vector<float> echantillons(2 * images);
    for (auto& e : echantillons) {
        graine = graine * 1664525u + 1013904223u;
        e = static_cast<float>(static_cast<std::int32_t>(graine >> 16) % 16000 - 8000) / 32768.0F;
    }
    return echantillons;
}

// What the block producer makes of the signal fed in the same runs: the blocks' PCM as native samples.
std::vector<std::int16_t> blocsHorsLigne(const std::vector<float>& entree) {
    AudioProducteurBlocs producteur(FormatEntree::stereo48k, AudioEncodage::pcm, 0);
    std::vector<std::int16_t> pcm;
    const auto garde = [&pcm](const AudioBloc& bloc) {
        for (std::size_t i = 0; i + 1 < bloc.charge.size(); i += 2)
            pcm.push_back(static_cast<std::int16_t>((bloc.charge[i] << 8) | bloc.charge[i + 1]));
    };
    for (std::int64_t debut = 0; debut < static_cast<std::int64_t>(entree.size() / 2); debut += imagesParTour)
        EXPECT_FALSE(producteur.encode(entree.data() + 2 * debut, imagesParTour, garde));
    return pcm;
}

struct BlocRecu {
    std::uint32_t horodatage;
    std::vector<std::int16_t> pcm; // native samples
};

// The AirPlay 2 receiver's audio packets, opened with the stream key: "audio seq=… horodatage=… charge=HEX".
std::vector<BlocRecu> blocsDuRecepteur2(const std::vector<std::string>& journal) {
    std::vector<BlocRecu> blocs;
    for (const auto& ligne : journal) {
        const auto horodatage = ligne.find(" horodatage=");
        const auto charge = ligne.find(" charge=");
        if (!ligne.starts_with("audio ") || horodatage == std::string::npos || charge == std::string::npos) continue;
        BlocRecu bloc{static_cast<std::uint32_t>(std::stoul(ligne.substr(horodatage + 12))), {}};
        const auto hexa = ligne.substr(charge + 8);
        for (std::size_t i = 0; i + 3 < hexa.size(); i += 4)
            bloc.pcm.push_back(static_cast<std::int16_t>(std::stoul(hexa.substr(i, 4), nullptr, 16)));
        blocs.push_back(std::move(bloc));
    }
    return blocs;
}

std::vector<std::int16_t> bout(const std::vector<BlocRecu>& blocs) {
    std::vector<std::int16_t> pcm;
    for (const auto& bloc : blocs)
        pcm.insert(pcm.end(), bloc.pcm.begin(), bloc.pcm.end());
    return pcm;
}

// The AirPlay 1 audio packets seen on the wire, shairport-sync's UDP ports being 6001 to 6010 (its settings in
// outils/pair-shairport.sh), their ALAC frames decoded.
std::vector<BlocRecu> blocsVersShairport(const std::vector<AuralinTests::CaptureAudioRTP::Paquet>& paquets) {
    AudioDecodeurALAC decodeur(AudioConfigurationALAC::attendue());
    std::vector<BlocRecu> blocs;
    for (const auto& paquet : paquets) {
        if (paquet.portDestination < 6001 || paquet.portDestination > 6010) continue;
        BlocRecu bloc{paquet.horodatage, std::vector<std::int16_t>(2 * 352)};
        bloc.pcm.resize(2 * static_cast<std::size_t>(decodeur.decode(paquet.charge, bloc.pcm.data())));
        blocs.push_back(std::move(bloc));
    }
    return blocs;
}

bool silencieux(const BlocRecu& bloc) {
    return std::ranges::all_of(bloc.pcm, [](std::int16_t e) { return e == 0; });
}

// The room played `attendu` from its first sample on, without a gap, at least to its middle: the pause that
// follows it drops what the receiver still holds of the rest.
bool joueDesLeDebut(const std::vector<std::int16_t>& joue, const std::vector<std::int16_t>& attendu) {
    const auto jusqua = attendu.begin() + static_cast<std::ptrdiff_t>(attendu.size() / 2) + 4096;
    return std::search(joue.begin(), joue.end(), attendu.begin(), jusqua) != joue.end();
}

// Feeds the signal from the capture side at the pace of real capture.
asio::awaitable<void> joue(EnvoiAirPlay& envoi, const std::vector<float>& echantillons) {
    const auto debut = Auralin::HorlogeContinue::now();
    const auto tours = static_cast<std::int64_t>(echantillons.size() / 2) / imagesParTour;
    for (std::int64_t tour = 0; tour < tours; ++tour) {
        EXPECT_EQ(envoi.ecrit(echantillons.data() + 2 * tour * imagesParTour, imagesParTour), imagesParTour);
        co_await Auralin::dorsJusqua(debut + (tour + 1) * 10ms);
    }
}

TEST(EnvoiAirPlayBoutEnBout, DeuxPiecesAnnonceesJouentLeMemeSignal) {
    // Joins the receivers' network namespace: the sockets and the AirPlay 2 receiver come after it.
    AuralinTests::PairShairport shairport(true);
    AuralinTests::BusSystemePrive bus(shairport.valeur("BUS"));
    RecepteurAirPlay2 recepteur2;
    AuralinTests::CaptureAudioRTP capture;
    const auto prefixe = AuralinTests::prefixeRaop();
    ASSERT_EQ(prefixe.size(), 12u) << "shairport-sync's AirPlay 1 service not seen";
    const auto idShairport = avecDeuxPoints(prefixe);
    const AuralinTests::AnnonceAirPlay annonce1(shairport, "Cuisine", shairport.port(), idShairport);
    // As a real AirPlay 2 receiver announces itself: transient pairing, no password.
    auto annonce2 = avahiPublish({"Salon", "_airplay._tcp", std::to_string(recepteur2.port()),
                                  "deviceid=" + idRecepteur2, "model=AirPlay2,Test",
                                  "features=0x405FCA00,0x1C340", "flags=0x4", "acl=0"});
    Tests::DossierTemporaire etat;
    ASSERT_EQ(::setenv("XDG_STATE_HOME", etat.chemin().c_str(), 1), 0);

    const auto avantPause = signal(imagesSignal, 4242);
    const auto apresPause = signal(imagesSignal / 2, 777);
    const std::vector<float> silence(2 * 2 * 48000, 0.0F); // the receiver flushes its tail at the teardown
    std::vector<IdentifiantEnceinte> retenues;
    asio::io_context io;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        {
            EnvoiAirPlay envoi(io.get_executor());
            co_await envoi.allume(IdentifiantEnceinte(idShairport));
            co_await envoi.allume(IdentifiantEnceinte(idRecepteur2));
            co_await envoi.demarre(FormatEntree::stereo48k);
            co_await joue(envoi, avantPause);
            co_await envoi.pause();
            co_await Auralin::dors(500ms);
            co_await envoi.reprend();
            co_await joue(envoi, apresPause);
            co_await joue(envoi, silence);
            co_await envoi.arrete();
        }
        EnvoiAirPlay apres(io.get_executor());
        retenues = co_await apres.dernieresEnceintesAllumees();
    }());
    AuralinTests::execute(io, []() -> asio::awaitable<void> { co_await Auralin::dors(500ms); }());
    ::unsetenv("XDG_STATE_HOME");

    const auto attendu = blocsHorsLigne(avantPause);
    const auto parShairport = shairport.echantillonsJoues();
    const auto blocs2 = blocsDuRecepteur2(recepteur2.arrete());
    const auto parRecepteur2 = bout(blocs2);
    EXPECT_TRUE(joueDesLeDebut(parShairport, attendu))
        << parShairport.size() << " échantillons joués par shairport-sync";
    EXPECT_TRUE(joueDesLeDebut(parRecepteur2, attendu)) << parRecepteur2.size() << " échantillons reçus en AirPlay 2";
    // The pump realigns on its first turn after the resume and drops what is unread then: the runs written
    // before that turn are lost. What follows is the producer's output from that run on, from its first sample.
    bool reprisPartout = false;
    for (int perdus = 0; perdus <= toursPerdusAuPlus && !reprisPartout; ++perdus) {
        const auto repris = blocsHorsLigne({apresPause.begin() + 2 * perdus * imagesParTour, apresPause.end()});
        reprisPartout = joueDesLeDebut(parShairport, repris) && joueDesLeDebut(parRecepteur2, repris);
    }
    EXPECT_TRUE(reprisPartout) << "the signal after the resume reaches both rooms from its first sample";

    // The same audio under the same timestamp in both rooms: each block the AirPlay 1 room received is the
    // block the AirPlay 2 room received under its timestamp, for nearly every block of sound of the latter.
    std::map<std::uint32_t, std::vector<std::int16_t>> sonores2;
    for (const auto& bloc : blocs2)
        if (!silencieux(bloc)) sonores2.emplace(bloc.horodatage, bloc.pcm);
    std::size_t communs = 0;
    std::vector<std::uint32_t> differents;
    for (const auto& bloc : blocsVersShairport(capture.arrete())) {
        const auto meme = sonores2.find(bloc.horodatage);
        if (silencieux(bloc) || meme == sonores2.end()) continue;
        ++communs;
        if (bloc.pcm != meme->second) differents.push_back(bloc.horodatage);
    }
    EXPECT_TRUE(differents.empty()) << differents.size() << " horodatages portent un autre son, dont "
                                    << differents.front();
    EXPECT_GE(communs, sonores2.size() * 9 / 10) << communs << " blocs communs sur " << sonores2.size();
    EXPECT_EQ(retenues, (std::vector{IdentifiantEnceinte(idShairport), IdentifiantEnceinte(idRecepteur2)}));
}

// shairport-sync 3.3.8 announced as users are told (an AirPlay record of its device id beside its own AirPlay
// 1 announcement), as it starts: the AirPlay record is there already and its AirPlay 1 announcement comes
// about a second later, once avahi has probed its name. Turned on the instant it is listed, the room opens
// over AirPlay 1, as its whole record says. Taken from its AirPlay record alone, it was opened as AirPlay 2,
// the receiver refused that opening ("GET /info" answered 400) and the room did not turn on.
TEST(EnvoiAirPlayBoutEnBout, UnRecepteurAirPlay1QuiDemarreSAllumeEnAirPlay1DesQuIlEstListe) {
    AuralinTests::PairShairport shairport;
    AuralinTests::BusSystemePrive bus(shairport.valeur("BUS"));
    const auto prefixe = AuralinTests::prefixeRaop();
    ASSERT_EQ(prefixe.size(), 12u) << "shairport-sync's AirPlay 1 service not seen";
    const IdentifiantEnceinte id(avecDeuxPoints(prefixe));
    ASSERT_TRUE(shairport.interromps());
    const AuralinTests::AnnonceAirPlay annonce(shairport, "Cuisine", shairport.port(), id.valeurBrute());
    Tests::DossierTemporaire etat;
    ASSERT_TRUE(shairport.reprends());

    bool listee = false;
    std::optional<ErreurAirPlay> echec;
    asio::io_context io;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        EnvoiAirPlay envoi(io.get_executor(),
                           EnvoiAirPlayServices::depuis(Decouverte::cree(io.get_executor()), &groupeSorties),
                           AudioEncodage::pcm, etat.chemin() / "dernieres-enceintes.json");
        auto attente = [](Auralin::Flux<std::vector<Enceinte>>::Abonnement vues,
                          IdentifiantEnceinte id) -> asio::awaitable<bool> {
            while (auto liste = co_await vues.prochain())
                if (std::ranges::any_of(*liste, [&](const Enceinte& enceinte) { return enceinte.id == id; }))
                    co_return true;
            co_return false;
        }(envoi.enceintesVues(), id);
        listee = (co_await Auralin::avecDelai(30s, std::move(attente))).value_or(false);
        if (!listee) co_return;
        auto allumage = AuralinTests::echecDe(envoi.allume(id));
        echec = co_await std::move(allumage);
        co_await envoi.arrete();
    }());
    AuralinTests::execute(io, []() -> asio::awaitable<void> { co_await Auralin::dors(500ms); }());

    ASSERT_TRUE(listee) << "the room was not listed";
    EXPECT_EQ(echec, std::nullopt) << "the room did not turn on";
    const auto journal = shairport.texteJournal();
    for (const char* methode : {"ANNOUNCE", "RECORD"})
        EXPECT_NE(journal.find(methode), std::string::npos) << methode;
    EXPECT_EQ(AuralinTests::prefixeRaop(), prefixe) << "started again, it announces the same id";
}

} // namespace
