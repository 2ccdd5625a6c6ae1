// A player that opens a new stream at every track, as the desktop's default one does (a GStreamer pipeline to
// pulsesink per track, tests/pairs/gstreamer), followed as "Musique" while a room is on, in real time against
// a real sound server: the coordinator, fed by the real audio-process watch, captures it once and keeps that
// capture across 20 track changes, over a new connection to the server at each track or over one connection.
// The speakers' monitor holds nothing of the app above -60 dBFS, on PulseAudio with and without its memory of
// moved streams and on PipeWire with WirePlumber, and every 5 ms of each track that the capture's sink played
// (recorded beside the capture) reaches the sender bit for bit, with no frame set aside or lost by the
// capture. When the player quits, the capture ends and gives the sound back. No duration is asserted: each
// wait only has a generous bound. With a second music app started during the capture (the first track is then
// silent, so that anything heard meanwhile is that app), once as a client of the pulse protocol or ten times
// in a row as a native PipeWire client, each start plays on the speakers, the sender gets only its first tens
// of milliseconds, each return is in the log (rate-limited), the server's memory of music streams still names
// the capture's sink, and the 20 changes after it hold as without it.

#include "app/CaptureApp/SurveillanceProcessus.hpp"
#include "app/Etat/Diffusion.hpp"

#include "fondation/FileGlobale.hpp"
#include "tests/app/Etat/BoutEnBout/AttenteBoutEnBout.hpp"
#include "tests/app/Etat/BoutEnBout/AutreAppMusique.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/EnvoiAudioEnregistreur.hpp"
#include "tests/commun/PairSon.hpp"
#include "tests/commun/Processus.hpp"
#include "tests/commun/ProcessusChoisis.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace AuralinTests;

namespace {

struct Configuration {
    ServeurSon serveur;
    // PulseAudio's module-stream-restore, as desktops load it (PipeWire always has WirePlumber's).
    bool memoire;
    // The player keeps one connection to the server and opens only a new stream at each track.
    bool memeConnexion;
    // A second music app plays during the capture, before the changes, started this many times in a row.
    AutreApp autreApp;
    int demarrages;
};

std::string nom(const testing::TestParamInfo<Configuration>& info) {
    const auto& configuration = info.param;
    std::string texte = nomServeur(configuration.serveur);
    if (configuration.serveur == ServeurSon::pulseaudio) texte += configuration.memoire ? "AvecMemoire" : "SansMemoire";
    texte += configuration.memeConnexion ? "MemeConnexion" : "NouvelleConnexion";
    if (configuration.autreApp == AutreApp::paplay) texte += "AutreApp";
    if (configuration.autreApp == AutreApp::mpv)
        texte += "MpvNatif" + std::to_string(configuration.demarrages) + "Fois";
    return texte;
}

// How many other apps' streams the log says were sent back: one per line of their own, plus those its
// rate limit left out, which the next such line or the closing line of the burst counts.
std::int64_t renvoisJournalises(const std::vector<std::string>& lignes) {
    const std::string omis = " précédente(s) non journalisée(s)";
    std::int64_t total = 0;
    for (const auto& ligne : lignes) {
        const bool renvoi = ligne.find("autre que l'app suivie") != std::string::npos;
        if (!renvoi && !ligne.starts_with("capture : flux d'autres apps rendus à l'ordinateur")) continue;
        total += renvoi ? 1 : 0;
        const auto fin = ligne.find(omis);
        if (fin == std::string::npos) continue;
        auto debut = fin;
        while (debut > 0 && ligne[debut - 1] >= '0' && ligne[debut - 1] <= '9')
            --debut;
        std::int64_t nombre = 0;
        std::from_chars(ligne.data() + debut, ligne.data() + fin, nombre);
        total += nombre;
    }
    return total;
}

// Which of `blocs` blocks of `images` frames of `piste`, from frame `debut` on, `recu` holds whole. A
// recording holds a track in order, give or take a few graph cycles: each block is looked for near where the
// one before it was found, and in the whole recording when none was found yet or it is not there.
std::vector<bool> blocsRecus(const std::vector<std::int16_t>& piste, std::size_t debut, std::size_t images,
                             std::size_t blocs, const std::vector<float>& recu) {
    constexpr std::ptrdiff_t voisinage = 2 * 8192;
    const auto taille = static_cast<std::ptrdiff_t>(recu.size());
    std::optional<std::ptrdiff_t> decalage;
    std::vector<bool> tenus;
    for (std::size_t bloc = 0; bloc < blocs; ++bloc) {
        const auto dansLaPiste = static_cast<std::ptrdiff_t>(2 * (debut + bloc * images));
        const auto longueur = static_cast<std::ptrdiff_t>(2 * images);
        const auto cherche = [&](std::ptrdiff_t de, std::ptrdiff_t a) -> std::optional<std::ptrdiff_t> {
            de = std::clamp<std::ptrdiff_t>(de, 0, taille);
            a = std::clamp<std::ptrdiff_t>(a, de, taille);
            const auto trouve =
                std::search(recu.begin() + de, recu.begin() + a, piste.begin() + dansLaPiste,
                            piste.begin() + dansLaPiste + longueur,
                            [](float x, std::int16_t y) { return x * 32768.0f == static_cast<float>(y); });
            if (trouve == recu.begin() + a) return std::nullopt;
            return trouve - recu.begin();
        };
        std::optional<std::ptrdiff_t> position;
        if (decalage)
            position =
                cherche(dansLaPiste + *decalage - voisinage, dansLaPiste + *decalage + voisinage + longueur);
        if (!position) position = cherche(0, taille);
        if (position) decalage = *position - dansLaPiste;
        tenus.push_back(position.has_value());
    }
    return tenus;
}

// Whether the frames of `piste` from `debut` for `images` are in `recu`, whole and in order.
bool recue(const std::vector<std::int16_t>& piste, std::size_t debut, std::size_t images,
           const std::vector<float>& recu) {
    return blocsRecus(piste, debut, images, 1, recu).front();
}

// The node of the capture's recording on PipeWire's graph, named after its connection.
constexpr const char* noeudEnregistrement = "Auralin (enregistrement)";

class ChangementsDePiste : public testing::TestWithParam<Configuration> {};

TEST_P(ChangementsDePiste, UneSeuleCaptureTientEtRienNeSortDesHautParleurs) {
    const auto& configuration = GetParam();
    PairSon serveur(configuration.serveur, configuration.memoire ? "memoire" : "");
    constexpr int changements = 20;
    constexpr auto dureePiste = 3s;
    // GStreamer itself drops the first tenth of a second or so of each track (its sink starts late against
    // the pipeline's clock); every track from a quarter of a second on, for a quarter of a second, must reach
    // the sender whole.
    const std::size_t quart = serveur.frequence() / 4;
    std::vector<std::vector<std::int16_t>> pistes;
    // Started under its name, as the desktop starts Rhythmbox: only a process that is a followed app by its
    // own name is kept between its connections.
    std::vector<std::string> lecteur{
        "env", "PULSE_PROP=application.id=org.gnome.Rhythmbox3",
        sousLeNom(serveur.dossier(), "rhythmbox",
                  std::string(std::getenv("AURALIN_RACINE")) + "/tests/pairs/gstreamer/lecteur.py")};
    if (configuration.memeConnexion) lecteur.push_back("--meme-connexion");
    for (int piste = 0; piste <= changements; ++piste) {
        lecteur.push_back(serveur.dossier() + "/piste-" + std::to_string(piste) + ".wav");
        pistes.push_back(ecrisSignal(lecteur.back(), serveur.frequence(), dureePiste.count(),
                                     1000 + static_cast<std::uint32_t>(piste)));
    }
    // Silence as the first track (which no check reads) for the second app to play over: ten seconds for
    // each of its one-second starts, which a loaded machine stretches (ten starts of mpv took 36–108 s on two
    // cores shared with four busy loops). The sender keeps all of that besides the changes' minute.
    const bool autreApp = configuration.autreApp != AutreApp::aucune;
    const auto secondesAutreApp = static_cast<std::size_t>(10 * configuration.demarrages);
    if (autreApp)
        ecrisWav(serveur.dossier() + "/piste-0.wav", serveur.frequence(),
                 std::vector<std::int16_t>(2 * secondesAutreApp * serveur.frequence()));
    Processus joueur(lecteur);
    ASSERT_EQ(joueur.ligne(), "piste 1");

    std::vector<std::string> lignes;
    std::vector<float> hautParleurs;
    std::vector<float> recu;
    std::vector<float> joueParLePuits;
    std::optional<Auralin::BilanCapture> bilan;
    std::size_t lignesAvantLaFin = 0;
    std::vector<PassageAutreApp> passages;
    // The graph cycles PipeWire says the capture's recording missed during the changes.
    std::size_t cyclesManques = 0;
    bool memoireSurCapture = false;
    asio::io_context io;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        auto envoi = std::make_shared<EnvoiAudioEnregistreur>(serveur.frequence() * (60 + secondesAutreApp));
        auto diffusion = Auralin::Diffusion::nouvelle(io.get_executor(), envoi, false,
                                                      [&](const std::string& ligne) { lignes.push_back(ligne); });
        std::vector<Auralin::ProcessusAudio> processus;
        diffusion->besoin = [&] {
            Auralin::BesoinDiffusion besoin;
            besoin.source = Auralin::SourceCapture::app(Auralin::AppSuivie::musique);
            besoin.processus = processus;
            besoin.allumees = true;
            return besoin;
        };
        Auralin::SurveillanceProcessus surveillance(io.get_executor(), [&](std::vector<Auralin::ProcessusAudio> liste) {
            processus = std::move(liste);
            diffusion->demandeReconciliation();
        });
        surveillance.demarre();
        const bool captee =
            co_await attends([&] { return diffusion->autorisationCapture() == Auralin::AutorisationCapture::accordee; });
        EXPECT_TRUE(captee) << "aucun cycle de capture";

        if (autreApp && captee) {
            for (int demarrage = 0; demarrage < configuration.demarrages; ++demarrage) {
                auto joue = [&] { return joueAutreAppMusique(serveur, *envoi, configuration.autreApp); };
                passages.push_back(co_await Auralin::surFileGlobale(
                    Auralin::FileGlobale::initieeParUtilisateur, std::move(joue)));
            }
            auto memoire = [&] {
                const auto notre = serveur.puitsDeCapture();
                return !notre.empty() &&
                       attendsQue([&] { return memoireDesMusiques(serveur) == notre.front().nom; });
            };
            memoireSurCapture = co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur,
                                                                 std::move(memoire));
        }

        auto ecoute = [&] { return std::make_unique<EnregistrementMoniteur>(serveur, "speakers"); };
        auto moniteur = co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, std::move(ecoute));
        // What the capture's sink itself plays, recorded beside the capture: GStreamer drops the start of a track
        // whose sink starts late against the pipeline's clock, past half a second on two cores shared with four
        // busy loops (the server then had the whole track's length, no underflow, and not its first half
        // second), and what never reached the sink is not the capture's to deliver.
        auto ecouteDuPuits = [&] {
            const auto notre = serveur.puitsDeCapture();
            return notre.empty() ? nullptr
                                 : std::make_unique<EnregistrementMoniteur>(serveur, notre.front().nom,
                                                                            ReveilPuits::dejaEnMarche);
        };
        auto temoinDuPuits =
            co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, std::move(ecouteDuPuits));
        const auto cyclesAvant = serveur.cyclesManques(noeudEnregistrement);
        for (int changement = 1; changement <= changements && captee; ++changement) {
            joueur.ecris("suivante");
            auto lis = [&] { return joueur.ligne(); };
            const auto ligne = co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, std::move(lis));
            EXPECT_EQ(ligne, "piste " + std::to_string(changement + 1));
            // The player says a track plays before the sound server starts it: on a loaded machine its first
            // frame reached the capture up to a third of a second after the line, so half a second of capture
            // since then could end before the stretch checked. The next change waits for the track itself,
            // past that stretch, at most as long as the track lasts; one that never gets there is judged at the
            // end, beside what the sink played.
            const auto avant = envoi->images();
            const auto moitieRecue = [&] {
                return recue(pistes[changement], 2 * quart, 64, envoi->echantillons(avant));
            };
            co_await attends(moitieRecue, dureePiste);
        }
        cyclesManques = serveur.cyclesManques(noeudEnregistrement) - cyclesAvant;
        auto arrete = [&] { return moniteur->arrete(); };
        hautParleurs = co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, std::move(arrete));
        if (temoinDuPuits) {
            auto arreteTemoin = [&] { return temoinDuPuits->arrete(); };
            joueParLePuits =
                co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, std::move(arreteTemoin));
        }
        recu = envoi->echantillons();
        lignesAvantLaFin = lignes.size();

        // The player quits: its capture ends, and its sink goes.
        auto quitte = [&] { joueur.arrete(); };
        co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, std::move(quitte));
        EXPECT_TRUE(co_await attends([&] { return diffusion->capture() == Auralin::EtatCapture::attenteSource(); }));
        bilan = diffusion->dernierBilanCapture();
        EXPECT_TRUE(serveur.puitsDeCapture().empty());
        co_await diffusion->arreteTout(15s, "tout arrêter");
        co_await surveillance.arrete();
    }());

    const auto journal = texteJournal(lignes);
    RecordProperty("journal", journal);
    const auto nombre = [&](const std::string& morceau, std::size_t jusqua) {
        return std::count_if(lignes.begin(), lignes.begin() + static_cast<std::ptrdiff_t>(jusqua),
                             [&](const std::string& ligne) { return ligne.find(morceau) != std::string::npos; });
    };
    EXPECT_EQ(nombre("création du tap", lignes.size()), 1) << journal;
    EXPECT_EQ(nombre("bascule", lignes.size()), 0) << journal;
    EXPECT_EQ(nombre("n'a plus de son ouvert", lignesAvantLaFin), 0) << journal;
    EXPECT_EQ(nombre("arrêtée (l'app n'a plus de son ouvert)", lignes.size()), 1) << journal;

    if (autreApp) {
        ASSERT_EQ(passages.size(), static_cast<std::size_t>(configuration.demarrages));
        // The followed app plays silence meanwhile: what the speakers and the sender got is the second app.
        // Each start plays on the speakers, and the sender got nothing of it past its first tens of
        // milliseconds (a quarter of a second is the bound, for a loaded machine; left on the capture's sink,
        // all of its second would be there).
        std::string auxHautParleursMs, dansLaPieceMs, auxHautParleursDepuisMs;
        int entendues = 0;
        for (std::size_t rang = 0; rang < passages.size(); ++rang) {
            const auto& autre = passages[rang];
            const auto demarrage = "démarrage " + std::to_string(rang + 1) + " : ";
            const auto auxHautParleurs = audible(autre.hautParleurs, serveur.frequence());
            EXPECT_GT(auxHautParleurs.millisecondes, 500)
                << demarrage << "la seconde app ne sort pas des haut-parleurs";
            // The capture delivers a tenth of a second behind: the sender heard most of that second.
            EXPECT_GT(autre.envoye.size(), autre.signal.size() / 2)
                << demarrage << "l'envoi n'a pas été écouté pendant la seconde app";
            const auto dansLaPiece = audible(autre.envoye, serveur.frequence());
            EXPECT_LT(dansLaPiece.millisecondes, 250)
                << demarrage << "la seconde app est partie dans la pièce";
            if (dansLaPiece.millisecondes > 0) ++entendues;
            // From where in its signal, in 5 ms steps, the speakers have it bit for bit.
            const auto dixieme = serveur.frequence() / 10;
            std::size_t depuis = 0;
            while (depuis < dixieme &&
                   !recue(autre.signal, depuis, serveur.frequence() / 100, autre.hautParleurs))
                depuis += serveur.frequence() / 200;
            const auto separateur = rang == 0 ? "" : " ";
            auxHautParleursMs += separateur + std::to_string(static_cast<int>(auxHautParleurs.millisecondes));
            dansLaPieceMs += separateur + std::to_string(static_cast<int>(dansLaPiece.millisecondes));
            auxHautParleursDepuisMs += separateur + std::to_string(depuis * 1000 / serveur.frequence());
        }
        RecordProperty("autreAppAuxHautParleursMs", auxHautParleursMs);
        RecordProperty("autreAppDansLaPieceMs", dansLaPieceMs);
        RecordProperty("autreAppAuxHautParleursDepuisMs", auxHautParleursDepuisMs);
        // Every start whose sound reached the sender came onto the capture's sink and was sent back, and the
        // log tells each return; a start that the server's memory did not send there has nothing to tell.
        const auto dits = renvoisJournalises(lignes);
        EXPECT_GE(dits, entendues) << journal;
        EXPECT_GE(dits, 1) << journal;
        EXPECT_LE(dits, configuration.demarrages) << journal;
        RecordProperty("autreAppRenvois", std::to_string(dits));
        int figees = 0;
        for (const auto& autre : passages)
            figees += autre.figees;
        RecordProperty("autreAppDemarragesFiges", figees);
        EXPECT_TRUE(memoireSurCapture) << "la mémoire des flux de musique ne nomme plus la sortie de capture";
    } else {
        EXPECT_EQ(nombre("autre que l'app suivie", lignes.size()), 0) << journal;
    }

    ASSERT_GT(hautParleurs.size(), 2u * serveur.frequence()) << "les haut-parleurs n'ont pas été enregistrés";
    const auto sorti = audible(hautParleurs, serveur.frequence());
    EXPECT_LT(sorti.creteDBFS, -60) << "des débuts de piste sont sortis des haut-parleurs : " << sorti.millisecondes
                                    << " ms au-dessus de -60 dBFS";
    RecordProperty("creteHautParleursDBFS", std::to_string(sorti.creteDBFS));

    // Every 5 ms of each track's stretch that the sink played reached the sender whole. What the sink did not
    // play (the player's losses, or a graph cycle PipeWire ran late for everyone) is few: a sink recording
    // that missed most of it would show nothing.
    const std::size_t imagesParBloc = serveur.frequence() / 200;
    const std::size_t blocsParPiste = quart / imagesParBloc;
    std::size_t blocsJoues = 0;
    std::size_t blocsNonJoues = 0;
    std::vector<std::string> manques;
    for (std::size_t piste = 1; piste < pistes.size(); ++piste) {
        const auto joues = blocsRecus(pistes[piste], quart, imagesParBloc, blocsParPiste, joueParLePuits);
        const auto captes = blocsRecus(pistes[piste], quart, imagesParBloc, blocsParPiste, recu);
        for (std::size_t bloc = 0; bloc < blocsParPiste; ++bloc) {
            if (!joues[bloc]) {
                ++blocsNonJoues;
                continue;
            }
            ++blocsJoues;
            if (!captes[bloc])
                manques.push_back(
                    "piste " + std::to_string(piste + 1) + " à " +
                    std::to_string((quart + bloc * imagesParBloc) * 1000 / serveur.frequence()) + " ms");
        }
    }
    // The graph cycles PipeWire says it ran the recording late are told beside what is missing: on cycles of
    // 512 frames its readers of one monitor each lost or put off such a cycle differently.
    EXPECT_TRUE(manques.empty()) << "la sortie de capture a joué ce que l'envoi n'a pas reçu : "
                                 << testing::PrintToString(manques) << " ; " << cyclesManques
                                 << " cycle(s) du graphe manqué(s) par l'enregistrement";
    EXPECT_LE(blocsNonJoues, (blocsJoues + blocsNonJoues) / 4)
        << "la sortie de capture n'a pas joué assez de musique";
    RecordProperty("blocsNonJoues", std::to_string(blocsNonJoues));
    RecordProperty("blocsJouesNonRecus", std::to_string(manques.size()));
    RecordProperty("cyclesManquesParLEnregistrement", std::to_string(cyclesManques));
    ASSERT_TRUE(bilan);
    EXPECT_EQ(bilan->compteurs.imagesEcartees, 0);
    // Nothing lost by the capture; a stop of a busy machine's server is counted apart.
    EXPECT_EQ(bilan->compteurs.imagesPerdues, bilan->compteurs.imagesSansEnregistrement);
    RecordProperty("arretsEnregistrement", static_cast<int>(bilan->compteurs.arretsEnregistrement));
}

INSTANTIATE_TEST_SUITE_P(
    Lecteurs, ChangementsDePiste,
    testing::Values(Configuration{ServeurSon::pulseaudio, true, false, AutreApp::aucune, 0},
                    Configuration{ServeurSon::pulseaudio, false, false, AutreApp::aucune, 0},
                    Configuration{ServeurSon::pulseaudio, false, true, AutreApp::aucune, 0},
                    Configuration{ServeurSon::pipewire, false, false, AutreApp::aucune, 0},
                    Configuration{ServeurSon::pulseaudio, true, false, AutreApp::paplay, 1},
                    Configuration{ServeurSon::pipewire, false, false, AutreApp::paplay, 1},
                    Configuration{ServeurSon::pipewire, false, false, AutreApp::mpv, 10}),
    nom);

} // namespace
