#pragma once
// Audio for a real receiver and the check of what it played: a non-periodic signal, handed to a session as
// the group's pump would, and found sample for sample in the receiver's output.

#include "airplay/Audio/AudioFormatAirPlay.hpp"
#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "airplay/Raop/RaopSession.hpp"
#include "fondation/Sommeil.hpp"

#include <asio/awaitable.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace AuralinAirPlay::Tests {

constexpr std::int64_t imagesSignal = 3 * 44100;
constexpr std::int64_t imagesSilenceFinal = 2 * 44100;

// Stereo noise from a fixed generator: never periodic, so one alignment only; two seeds, two unrelated signals.
inline std::vector<std::int16_t> signal(std::uint32_t graine = 12345) {
    std::vector<std::int16_t> echantillons(2 * imagesSignal);
    std::uint32_t etat = graine;
    for (auto& e : echantillons) {
        etat = etat * 1664525u + 1013904223u;
        e = static_cast<std::int16_t>(static_cast<std::int32_t>(etat >> 16) % 16000 - 8000);
    }
    return echantillons;
}

// What the group's pump does: each block encoded as its turn comes, then sent at its send instant on the
// shared clock, from the music start on, then silence for the receiver to play the signal's tail out. The
// whole signal encoded before the first instant held the first blocks back on a busy machine: shairport-sync
// takes a packet for its stdout output 0.75 s after its send instant and asks for a missing one 0.1 s after
// it sees the gap, so a first burst some 0.65 s late lost its dropped packet for good.
inline asio::awaitable<void> joue(RaopSession& session, const std::vector<std::int16_t>& echantillons,
                                  std::uint32_t depart) {
    AudioProducteurBlocs producteur(FormatEntree{44100, 2}, session.encodageAttendu(), depart);
    std::vector<float> flottants(echantillons.size() + 2 * imagesSilenceFinal, 0.0F);
    for (std::size_t i = 0; i < echantillons.size(); ++i)
        flottants[i] = static_cast<float>(echantillons[i]) / 32768.0F;
    const auto images = static_cast<std::int64_t>(flottants.size() / 2);
    const auto& horloge = *session.horloge();
    std::vector<AudioBloc> blocs;
    auto garde = [&blocs](const AudioBloc& bloc) { blocs.push_back(bloc); };
    for (std::int64_t debut = 0; debut < images; debut += AudioFormatAirPlay::imagesParPaquet) {
        const auto pas = std::min(AudioFormatAirPlay::imagesParPaquet, images - debut);
        blocs.clear();
        const auto echec = producteur.encode(flottants.data() + 2 * debut, pas, garde);
        EXPECT_FALSE(echec);
        if (echec) co_return;
        for (const auto& bloc : blocs) {
            co_await Auralin::dors(horloge.instantEnvoi(bloc.horodatage) - Auralin::HorlogeContinue::now());
            session.envoie(bloc);
        }
    }
}

// The receiver's output holds the signal sample for sample, from its first sample to its end.
inline void verifieBitABit(const std::vector<std::int16_t>& sortie, const std::vector<std::int16_t>& attendu) {
    const auto debut = std::search(sortie.begin(), sortie.end(), attendu.begin(), attendu.begin() + 256);
    ASSERT_NE(debut, sortie.end()) << "début du signal introuvable dans la sortie";
    ASSERT_GE(sortie.end() - debut, static_cast<std::ptrdiff_t>(attendu.size())) << "fin du signal perdue";
    const auto ecart = std::mismatch(attendu.begin(), attendu.end(), debut).first;
    EXPECT_EQ(ecart, attendu.end()) << "signal différent à partir de l'échantillon " << (ecart - attendu.begin());
}

} // namespace AuralinAirPlay::Tests
