// Sealed audio packets against an independent implementation of the format (tests/pairs/airplay2, Python's
// cryptography): what we seal opens there, and what it seals opens here.

#include "airplay/Audio/AudioDechiffreurPaquets.hpp"
#include "airplay/Audio/AudioScelleur.hpp"
#include "fondation/Hexadecimal.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace AuralinAirPlay;

namespace {

// An argument of the packet tool: "-" stands for no bytes.
std::string hex(OctetsVue octets) {
    return octets.empty() ? "-" : Auralin::texteHex(octets);
}

// Runs the packet tool with `entree` on its standard input and gives its output lines.
std::vector<std::string> paquetsAudio(const std::string& arguments, const std::string& entree) {
    const char* racine = std::getenv("AURALIN_RACINE");
    EXPECT_NE(racine, nullptr);
    // mkstemp replaces the six X's in place, so the path has to be a writable array and not a
    // literal. It also creates the file, and its descriptor is closed at once because the text is
    // written through the path.
    char chemin[] = "/tmp/auralin-paquets-XXXXXX";
    const int fd = mkstemp(chemin);
    EXPECT_GE(fd, 0);
    close(fd);
    // The temporary stream dies at the end of this statement, which flushes and closes the file
    // before the command reads it.
    std::ofstream(chemin) << entree;
    // popen opens a pipe in one direction, here the tool's output, so the input has to come from a
    // file redirected by the shell.
    const std::string commande = std::string("/usr/bin/python3 ") + racine +
                                 "/tests/pairs/airplay2/paquets_audio.py " + arguments + " < " + chemin;
    std::vector<std::string> lignes;
    if (FILE* sortie = popen(commande.c_str(), "r")) {
        std::array<char, 8192> tampon{};
        std::string ligne;
        // A read stops at 8191 characters or at a newline, so pieces are gathered in `ligne` until
        // the newline arrives. Text after the last newline is not returned.
        while (fgets(tampon.data(), static_cast<int>(tampon.size()), sortie) != nullptr) {
            ligne += tampon.data();
            if (!ligne.empty() && ligne.back() == '\n') {
                ligne.pop_back();
                lignes.push_back(ligne);
                ligne.clear();
            }
        }
        EXPECT_EQ(pclose(sortie), 0) << commande;
    }
    unlink(chemin);
    return lignes;
}

Octets motif(std::size_t n, std::uint8_t graine) {
    // Steps of 31 modulo 256 go through all 256 byte values before repeating. Seed 1 gives 1, 32,
    // 63, so payloads with different seeds differ from their first byte.
    Octets o(n);
    for (std::size_t i = 0; i < n; ++i)
        o[i] = static_cast<std::uint8_t>(i * 31 + graine);
    return o;
}

TEST(AudioScellementPython, NosPaquetsSOuvrentDansLAutreImplementation) {
    // Starting at 65534, the five packets cross the wrap of the 16-bit sequence number: 65534,
    // 65535, 0, 1, 2.
    AudioScelleur scelleur(0x8BADF00D, 65534);
    std::string entree;
    std::vector<std::string> attendu;
    const std::size_t tailles[] = {1408, 0, 377, 1408, 1};
    for (std::size_t i = 0; i < std::size(tailles); ++i) {
        // The timestamp wraps too: 0xFFFFFF00 is 256 below 2^32, so adding 352 for the second
        // block gives 96.
        const AudioBloc bloc{.horodatage = 0xFFFFFF00u + static_cast<std::uint32_t>(i * 352),
                             .charge = motif(tailles[i], static_cast<std::uint8_t>(i)),
                             .debutDeFlux = i == 3};
        AudioPaquet paquet;
        ASSERT_FALSE(scelleur.scelle(bloc, paquet));
        entree += hex(paquet.donnee) + "\n";
        // Same field order as the tool's output lines: sequence, timestamp, SSRC, marker, nonce
        // counter, audio. The text must match exactly.
        attendu.push_back(std::to_string(paquet.numeroSequence()) + " " +
                          std::to_string(paquet.horodatage()) + " " + std::to_string(paquet.enTete.ssrc) +
                          " " + (paquet.marqueur() ? "1" : "0") + " " + std::to_string(paquet.compteurNonce) +
                          " " + hex(bloc.charge));
    }
    EXPECT_EQ(paquetsAudio("ouvre " + hex(scelleur.cle()), entree), attendu);
}

TEST(AudioScellementPython, SesPaquetsSOuvrentIci) {
    const Octets cle = motif(32, 7);
    struct Cas {
        std::uint16_t sequence;
        std::uint32_t horodatage;
        bool marqueur;
        std::uint64_t compteur;
        Octets audio;
    };
    const std::vector<Cas> cas{{65535, 0, true, 0, motif(1408, 1)},
                               {0, 352, false, 1, {}},
                               {9, 4294967295u, false, 0x8000000000000005ULL, motif(100, 3)}};
    std::string entree;
    for (const Cas& c : cas)
        entree += std::to_string(c.sequence) + " " + std::to_string(c.horodatage) + " " +
                  (c.marqueur ? "1" : "0") + " " + std::to_string(c.compteur) + " " + hex(c.audio) + "\n";
    const auto paquets = paquetsAudio("scelle " + hex(cle) + " 3405691582", entree);
    // Fatal on a mismatch, since the loop indexes both lists together.
    ASSERT_EQ(paquets.size(), cas.size());
    // One opener takes counters 0, 1 and 0x8000000000000005 in turn: it reads the counter from
    // each packet and expects no succession.
    const AudioDechiffreurPaquets ouvreur(cle);
    for (std::size_t i = 0; i < cas.size(); ++i) {
        SCOPED_TRACE(i);
        const AudioPaquetLu lu = ouvreur.ouvre(*octetsDepuisHex(paquets[i]));
        EXPECT_EQ(lu.enTete,
                  (AudioEnTeteRTP{cas[i].marqueur, cas[i].sequence, cas[i].horodatage, 3405691582u}));
        EXPECT_EQ(lu.compteurNonce, cas[i].compteur);
        EXPECT_EQ(lu.audio, cas[i].audio);
    }
}

} // namespace
