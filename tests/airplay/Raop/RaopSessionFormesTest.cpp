// What each of the reference-sender switches puts on the wire, against the scripted speaker on virtual time:
// the requests of the opening and of the keep-alive in order, each with its own headers, their values, the
// first sync packet's place around RECORD and the first audio packets.

#include "tests/airplay/Raop/BancSession.hpp"
#include "tests/airplay/Raop/EnregistreurUDP.hpp"

#include "airplay/Raop/RaopMessages.hpp"
#include "airplay/Raop/RaopTrameALAC.hpp"
#include "fondation/Sommeil.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinAirPlay::Tests;
using namespace std::chrono_literals;
using Canal = EnregistreurUDP::Canal;

namespace {

// The client's own headers, first on every request.
const std::vector<std::string> entetesDuClient{"CSeq", "User-Agent", "DACP-ID", "Active-Remote", "Client-Instance"};

// A request as the tables write it: the method, the target unless it is the session's URL, the protocol
// unless RTSP/1.0, what a parameter request is about, then the request's own headers in order.
std::string forme(const RequeteRecue& requete, const std::string& url) {
    std::string texte = requete.methode;
    if (requete.url != url) texte += " " + requete.url;
    if (requete.protocole != "RTSP/1.0") texte += " " + requete.protocole;
    if (requete.methode.ends_with("_PARAMETER")) {
        const std::string corps(requete.corps.begin(), requete.corps.end());
        texte += requete.entete("Content-Type") == RaopMessages::typeDMAP
                     ? " dmap"
                     : " " + corps.substr(0, corps.find_first_of(":\r"));
    }
    std::vector<std::string> propres;
    for (const auto& nom : requete.nomsEntetes())
        if (std::ranges::find(entetesDuClient, nom) == entetesDuClient.end() && nom != "Content-Length")
            propres.push_back(nom);
    if (!propres.empty()) {
        texte += " {";
        for (std::size_t i = 0; i < propres.size(); ++i)
            texte += (i ? " " : "") + propres[i];
        texte += "}";
    }
    return texte;
}

// The RTP start: the first progress's start.
std::uint32_t departRTP(const RaopBilan& bilan) {
    const auto& premiere = bilan.progressions.at(0);
    return static_cast<std::uint32_t>(std::stoul(premiere.substr(0, premiere.find('/'))));
}

// Every header of the client on every request: one session, one DACP identifier without leading zeros,
// one Active-Remote below 2^32, numbered from 0 in the order sent.
void verifieEntetesDuClient(const std::vector<RequeteRecue>& requetes) {
    const auto dacp = requetes.at(0).entete("DACP-ID").value_or("");
    const auto actif = requetes.at(0).entete("Active-Remote").value_or("");
    EXPECT_FALSE(dacp.empty() || dacp[0] == '0' || dacp.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        << dacp;
    EXPECT_LE(dacp.size(), 16u);
    EXPECT_FALSE(actif.empty() || actif.find_first_not_of("0123456789") != std::string::npos) << actif;
    EXPECT_LT(std::stoull(actif.empty() ? "0" : actif), 1ull << 32);
    for (std::size_t i = 0; i < requetes.size(); ++i) {
        SCOPED_TRACE(requetes[i].ligne());
        auto noms = requetes[i].nomsEntetes();
        noms.resize(std::min(noms.size(), entetesDuClient.size()));
        EXPECT_EQ(noms, entetesDuClient);
        EXPECT_EQ(requetes[i].entete("CSeq"), std::to_string(i));
        EXPECT_EQ(requetes[i].entete("User-Agent"), "AirPlay/550.10");
        EXPECT_EQ(requetes[i].entete("DACP-ID"), dacp);
        EXPECT_EQ(requetes[i].entete("Client-Instance"), dacp);
        EXPECT_EQ(requetes[i].entete("Active-Remote"), actif);
    }
}

// The values the requests carry, as the settings want them.
void verifieValeurs(const std::vector<RequeteRecue>& requetes, const RaopReglages& reglages, BancSession& banc,
                    const RaopBilan& bilan, std::uint16_t sequence) {
    const auto depart = departRTP(bilan);
    const auto infoRTP = RaopMessages::infoRTP(sequence, depart);
    std::uint32_t fin = depart;
    if (reglages.progression == RaopProgression::duree && reglages.dureeAnnoncee)
        fin += static_cast<std::uint32_t>(std::chrono::ceil<std::chrono::seconds>(*reglages.dureeAnnoncee).count() *
                                          44100);
    for (const auto& r : requetes) {
        SCOPED_TRACE(r.ligne());
        const std::string corps(r.corps.begin(), r.corps.end());
        if (r.methode == "POST" && r.url == "/auth-setup") {
            EXPECT_EQ(r.entete("Content-Type"), "application/octet-stream");
            EXPECT_EQ(r.corps.size(), 33u);
            EXPECT_EQ(r.corps.empty() ? 0 : r.corps[0], RaopMessages::authSetupSansChiffrement);
        } else if (r.methode == "ANNOUNCE") {
            EXPECT_EQ(r.entete("Content-Type"), "application/sdp");
            EXPECT_EQ(corps, RaopMessages::sdp(banc.session->identifiant(), "127.0.0.1", "127.0.0.1",
                                               reglages.sdpLigneVide));
        } else if (r.methode == "SETUP") {
            EXPECT_EQ(r.entete("Transport"),
                      RaopMessages::transport(bilan.portControleLocal.value_or(0), banc.serveur->port(),
                                              reglages.transportInterleaved));
        } else if (r.methode == "SET_PARAMETER" && corps.starts_with("progress")) {
            EXPECT_EQ(r.entete("Content-Type"), "text/parameters");
            EXPECT_EQ(r.corps, RaopMessages::corpsProgress(depart, depart, fin));
        } else if (r.methode == "SET_PARAMETER" && r.entete("Content-Type") == RaopMessages::typeDMAP) {
            EXPECT_EQ(r.corps, RaopMessages::corpsDMAPVide());
            EXPECT_EQ(r.entete("RTP-Info"), infoRTP);
        } else if (r.methode == "SET_PARAMETER" && corps.starts_with("volume")) {
            EXPECT_EQ(r.corps, RaopMessages::corpsVolumeTemoin(-20));
        } else if (r.methode == "RECORD" || r.methode == "FLUSH") {
            EXPECT_EQ(r.entete("Range").value_or("npt=0-"), "npt=0-");
            EXPECT_EQ(r.entete("RTP-Info").value_or(infoRTP), infoRTP);
        }
        EXPECT_EQ(r.entete("Session").value_or("1A2B"), "1A2B");
    }
}

// The lines of the tables.
const std::string info = "GET /info";
const std::string auth = "POST /auth-setup {Content-Type}";
const std::string authHttp = "POST /auth-setup HTTP/1.1 {Content-Type}";
const std::string options = "OPTIONS *";
const std::string annonce = "ANNOUNCE {Content-Type}";
const std::string setup = "SETUP {Transport}";
const std::string lectureVolume = "GET_PARAMETER volume {Content-Type Session}";
const std::string volumeTemoin = "SET_PARAMETER volume {Content-Type}";
const std::string progres = "SET_PARAMETER progress {Content-Type Session}";
const std::string progresDuree = "SET_PARAMETER progress {Content-Type}";
const std::string dmap = "SET_PARAMETER dmap {Content-Type Session RTP-Info}";
const std::string feedback = "POST /feedback";
const std::string record = "RECORD {Range RTP-Info Session}";
const std::string recordNu = "RECORD";
const std::string flush = "FLUSH {Range RTP-Info Session}";

// Where the transmission goes on without a gap: unknown, after the lead-in that follows the RTP start, or at the end
// of the session's silence.
enum class Contigu { aucun, apresTete, finSilence };

struct Cas {
    const char* nom;
    RaopReglages reglages;
    std::optional<double> volume;
    // The requests of the opening and of the keep-alive over its first 26 s.
    std::vector<std::string> lignes;
    bool synchroAvantRecord = false;
    // The marker bit on the first packet sent (silence or music), and on the first packet of music.
    bool premierMarque = false;
    bool musiqueMarquee = false;
    Contigu contigu = Contigu::aucun;
};

RaopReglages nous(RaopEcartTemoin point) {
    return RaopReglages::nousAvecTemoin({point});
}

RaopReglages avecDuree(RaopReglages reglages, Auralin::Duree duree) {
    reglages.dureeAnnoncee = duree;
    return reglages;
}

RaopReglages avecJonction(RaopReglages reglages) {
    reglages.jonctionContigue = true;
    return reglages;
}

TEST(RaopSessionFormes, RequetesEnTetesEtPaquetsSelonLesReglages) {
    using E = RaopEcartTemoin;
    // Without a starting volume, nor one from GET /info or discovery, the opening ends by reading the speaker's.
    const std::vector<std::string> parDefaut{info,   auth,    options,       annonce, setup,
                                             record, progres, lectureVolume, options, options};
    const std::vector<std::string> temoin{info,          authHttp, annonce,  setup,    lectureVolume, volumeTemoin,
                                          progresDuree,  dmap,     feedback, recordNu, flush,         feedback};
    const std::vector<Cas> cas{
        {"nous partout", RaopReglages(), std::nullopt, parDefaut},
        // The stream's lead-in takes the marker bit and the first nine timestamps.
        {"témoin partout", avecDuree(RaopReglages::commeTemoin(), 181s), -20.0, temoin, true, true, false,
         Contigu::apresTete},
        // The primer takes the marker bit; the music that follows it has none.
        {"témoin sauf l'amorce", RaopReglages::commeTemoin({E::amorce}), -20.0, temoin, true, true, false},
        {"auth-http", nous(E::authHttp), std::nullopt,
         {info, authHttp, options, annonce, setup, record, progres, lectureVolume, options, options}},
        {"options", nous(E::options), std::nullopt,
         {info, auth, annonce, setup, record, progres, lectureVolume, options, options}},
        {"sdp", nous(E::sdp), std::nullopt, parDefaut},
        {"interleaved", nous(E::interleaved), std::nullopt, parDefaut},
        // The starting volume right after SETUP, then our own primer after RECORD.
        {"volume", nous(E::volume), -20.0,
         {info, auth, options, annonce, setup, lectureVolume, volumeTemoin, record, progres, options, options}},
        {"volume, départ contigu", avecJonction(nous(E::volume)), -20.0,
         {info, auth, options, annonce, setup, lectureVolume, volumeTemoin, record, progres, options, options},
         false, false, false, Contigu::finSilence},
        // Without the volume before RECORD there is no primer to leave out.
        {"amorce", nous(E::amorce), std::nullopt, parDefaut},
        {"synchro", nous(E::synchro), std::nullopt, parDefaut, true},
        {"progress", avecDuree(nous(E::progress), 90500ms), std::nullopt,
         {info, auth, options, annonce, setup, progresDuree, record, lectureVolume, options, options}},
        {"dmap", nous(E::dmap), std::nullopt,
         {info, auth, options, annonce, setup, dmap, record, progres, lectureVolume, options, options}},
        {"feedback", nous(E::feedback), std::nullopt,
         {info, auth, options, annonce, setup, feedback, record, progres, lectureVolume, feedback}},
        {"record", nous(E::record), std::nullopt,
         {info, auth, options, annonce, setup, recordNu, progres, lectureVolume, options, options}},
        {"flush", nous(E::flush), std::nullopt,
         {info, auth, options, annonce, setup, record, progres, flush, lectureVolume, options, options}},
        {"marqueur", nous(E::marqueur), std::nullopt, parDefaut, false, true, false},
        {"trames", nous(E::trames), std::nullopt, parDefaut},
        {"temps", nous(E::temps), std::nullopt, parDefaut},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        BancSession banc(c.reglages);
        EnregistreurUDP udp(banc.temps.executeur());
        banc.enceinte.regle("SETUP", BancSession::Consigne::reponse()
                                         .avecEntete("Transport", udp.transport())
                                         .avecEntete("Session", "1A2B"));
        // A late RECORD answer sets the first sync packet's place apart: at RECORD or a second after it.
        banc.enceinte.regle("RECORD", BancSession::Consigne::reponse().apres(1s));
        banc.enceinte.accepteProtocole("HTTP/1.1");
        banc.enceinte.tientVolume(-25);
        banc.temps.execute([&]() -> asio::awaitable<void> {
            co_await banc.session->ouvre(c.volume);
            const auto contigu = co_await banc.session->departContigu();
            // One block of music where the session's transmission goes on, or a little ahead of the clock.
            const auto musique = contigu.value_or(banc.horloge->rtpAEnvoyer() + 4410);
            Octets pcm(1408);
            for (std::size_t i = 0; i < pcm.size(); ++i)
                pcm[i] = static_cast<std::uint8_t>(i * 7);
            EXPECT_TRUE(banc.session->envoie(AudioBloc{.horodatage = musique, .charge = pcm, .debutDeFlux = true}));
            co_await Auralin::dors(26s);

            const auto requetes = banc.enceinte.requetes();
            std::vector<std::string> lignes;
            for (const auto& r : requetes)
                lignes.push_back(forme(r, banc.url()));
            EXPECT_EQ(lignes, c.lignes);
            if (lignes != c.lignes) co_return;
            const auto bilan = co_await banc.session->bilan();
            verifieEntetesDuClient(requetes);

            const auto audio = udp.datagrammes(Canal::audio);
            EXPECT_FALSE(audio.empty());
            if (audio.empty()) co_return;
            verifieValeurs(requetes, c.reglages, banc, bilan, audio.front().mot16(2));
            EXPECT_EQ(audio.front().donnee.at(1), c.premierMarque ? 0xE0 : 0x60);
            const auto enMusique = std::ranges::find_if(
                audio, [&](const auto& d) { return d.mot32(4) == musique; });
            EXPECT_NE(enMusique, audio.end());
            if (enMusique == audio.end()) co_return;
            EXPECT_EQ(enMusique->donnee.at(1), c.musiqueMarquee ? 0xE0 : 0x60);
            const Octets charge(enMusique->donnee.begin() + 12, enMusique->donnee.end());
            EXPECT_EQ(charge, c.reglages.trames == RaopTrames::brutes ? *RaopTrameALAC::nonCompressee(pcm) : pcm);

            switch (c.contigu) {
            case Contigu::aucun: EXPECT_EQ(contigu, std::nullopt); break;
            case Contigu::apresTete: EXPECT_EQ(contigu, departRTP(bilan) + 9 * 352); break;
            case Contigu::finSilence: EXPECT_EQ(contigu, std::prev(enMusique)->mot32(4) + 352); break;
            }

            const auto synchro = udp.datagrammes(Canal::controle);
            EXPECT_FALSE(synchro.empty());
            if (synchro.empty()) co_return;
            EXPECT_EQ(synchro.front().donnee.at(0), 0x90);
            const auto recuRecord =
                std::ranges::find(requetes, std::string("RECORD"), &RequeteRecue::methode)->recueA;
            if (c.synchroAvantRecord) {
                EXPECT_LE(synchro.front().recuA, recuRecord);
                EXPECT_EQ(synchro.front().mot32(16), departRTP(bilan));
            } else {
                EXPECT_GE(synchro.front().recuA, recuRecord + 1s);
            }
        }());
    }
}

} // namespace
