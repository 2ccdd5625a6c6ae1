/*
 * Runs the pairing dialogue in one coroutine, deroule, which appaire wraps so that a failure
 * closes the connection. echange makes a round trip and judges its status, verifie judges the
 * error item and the step number, and calculeAvecLongueursPleines does the SRP arithmetic between
 * M2 and M3. The order matters: the server's proof is compared before any channel key is derived,
 * and the encrypted channel is installed last. A refused proof can send the loop back to M1 once,
 * with fresh secrets.
 */
#include "airplay/Appairage/AppairageTransitoire.hpp"

#include "airplay/Appairage/AppairageCanalChiffre.hpp"
#include "airplay/Appairage/AppairageTLV8.hpp"
#include "airplay/Commun/Journal.hpp"
#include "airplay/Commun/Utf8.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Rtsp/ProtocoleRTSP.hpp"
#include "fondation/FileGlobale.hpp"
#include "fondation/NettoieSiEchec.hpp"

#include <openssl/crypto.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AuralinAirPlay::AppairageTransitoire {

namespace {

using Genre = AppairageTLV8::Genre;
using Auralin::Duree;

constexpr std::string_view categorie = "appairage";
// The byte count of a number of the SRP group in full.
constexpr std::size_t tailleGroupe = 384;
// Fresh private values drawn after the first while A or S is short.
constexpr int tiragesSupplementaires = 4;
constexpr std::uint8_t erreurAuthentification = 2;

std::string nombre(std::size_t n) {
    return std::to_string(n);
}

RequeteRTSP requete(std::string chemin, Octets corps) {
    return RequeteRTSP("POST", std::move(chemin), std::string(ProtocoleRTSP::rtsp),
                       EntetesRTSP{{"User-Agent", "AirPlay/320.20"},
                                   {"Connection", "keep-alive"},
                                   {"X-Apple-HKP", "4"},
                                   {"Content-Type", "application/octet-stream"}},
                       std::move(corps), false);
}

// An empty body decodes to an empty list, not to nullopt, which lets echange tell "sans corps"
// from a body that is not TLV8.
std::optional<AppairageTLV8> decodeSiTLV8(OctetsVue corps) {
    try {
        return AppairageTLV8::decode(corps);
    } catch (const ErreurAirPlay&) {
        return std::nullopt;
    }
}

// One "/pair-setup" round trip: the speaker's TLV8 answer, or the pairing refused on a failure status.
asio::awaitable<AppairageTLV8> echange(ClientRTSP& client, const AppairageTLV8& liste, std::string etape,
                                       Duree delai) {
    Journal::detail(categorie, [&] { return "→ " + etape + " : " + liste.resume(); });
    const ReponseRTSP reponse = co_await client.envoie(requete("/pair-setup", liste.encode()), delai, true);
    const std::optional<AppairageTLV8> reponseTLV8 = decodeSiTLV8(reponse.corps);
    // An error item under a success status is returned, not thrown: deroule has to look at M4
    // itself before verifie turns the error into a refusal.
    if (reponse.estReussie()) {
        if (!reponseTLV8)
            throw ErreurAirPlay::messageIllisible("réponse à " + etape + " hors TLV8 (" +
                                                  nombre(reponse.corps.size()) + " octets)");
        Journal::detail(categorie, [&] { return "← " + reponseTLV8->resume(); });
        co_return *reponseTLV8;
    }
    const std::string detail = !reponseTLV8 ? "corps de " + nombre(reponse.corps.size()) + " octets hors TLV8"
                               : reponseTLV8->elements().empty() ? "sans corps"
                                                                 : reponseTLV8->resume();
    Journal::info(categorie, [&] {
        return "POST /pair-setup (" + etape + ") refusé : statut " + std::to_string(reponse.statut) + " " +
               Utf8::apercu(reponse.raison) + ", " + detail;
    });
    throw ErreurAirPlay::appairageRefuse();
}

void verifie(const AppairageTLV8& liste, int etapeAttendue) {
    // Tested before the step number, so that a refusal is reported as one even when the answer
    // carries no SeqNo.
    if (liste.valeur(Genre::error)) {
        Journal::info(categorie, [&] {
            return "pair-setup refusé par l'enceinte à l'étape M" + std::to_string(etapeAttendue) + " : " +
                   liste.resume();
        });
        throw ErreurAirPlay::appairageRefuse();
    }
    // A SeqNo that is absent, or not exactly one byte long, is nullopt and so differs from the
    // expected step.
    if (liste.octet(Genre::seqNo) != etapeAttendue)
        throw ErreurAirPlay::messageIllisible("pair-setup : étape M" + std::to_string(etapeAttendue) +
                                              " attendue (" + liste.resume() + ")");
}

bool estComplet(std::size_t longueur) {
    return longueur == tailleGroupe;
}

// `secrets` holds one private secret per try, the first try and the further ones.
AppairageSRP::Calcul calculeAvecLongueursPleines(OctetsVue sel, OctetsVue clePubliqueServeur,
                                                 const std::vector<CleSymetrique>& secrets) {
    // secrets must hold tiragesSupplementaires + 1 entries, since the iterator advances at each
    // computation without a bounds check.
    auto secret = secrets.begin();
    const auto calcule = [&] {
        return AppairageSRP::calcule(codeTransitoire, sel, clePubliqueServeur, (secret++)->octets());
    };
    AppairageSRP::Calcul c = calcule();
    // Recomputes until A and S both fill 384 bytes: a 383-byte A, for instance, moves on to the
    // next secret. B is left out because it comes from the speaker, so no redraw changes it. If
    // the fifth try is still short its result is used, and deroule's second attempt remains.
    for (int essai = 0; essai < tiragesSupplementaires; ++essai)
        if (!estComplet(c.longueurs.a) || !estComplet(c.longueurs.s)) c = calcule();
    return c;
}

bool estRefusAuthentification(const AppairageTLV8& m4) {
    // True only when the value is the single byte 2; an absent error item compares as false.
    return m4.valeur(Genre::error) == Octets{erreurAuthentification};
}

bool preuvesEgales(OctetsVue recue, OctetsVue calculee) {
    // The size test comes first because CRYPTO_memcmp reads the same count from both buffers; its
    // duration does not depend on where they differ.
    return recue.size() == calculee.size() && CRYPTO_memcmp(recue.data(), calculee.data(), recue.size()) == 0;
}

asio::awaitable<AppairageSecret> deroule(ClientRTSP& client, Duree delai, TiragePrive tirage) {
    const ReponseRTSP pin = co_await client.envoie(requete("/pair-pin-start", {}), delai, true);
    // A failure status is only logged here; the outcome is decided by the "/pair-setup" exchanges.
    if (!pin.estReussie())
        Journal::info(categorie, [&] {
            return "POST /pair-pin-start : statut " + std::to_string(pin.statut) + " " +
                   Utf8::apercu(pin.raison) + ", on continue";
        });

    // Limits the loop to one restart: once this is false, another refusal falls through to verifie
    // and ends the pairing.
    bool premierEssai = true;
    while (true) {
        AppairageTLV8 m1;
        m1.ajoute(Genre::method, 0);
        m1.ajoute(Genre::seqNo, 1);
        m1.ajoute(Genre::flags, 0x10);
        const AppairageTLV8 m2 = co_await echange(client, m1, "M1", delai);
        verifie(m2, 2);
        const std::optional<Octets> sel = m2.valeur(Genre::salt);
        const std::optional<Octets> clePubliqueServeur = m2.valeur(Genre::publicKey);
        if (!sel || sel->empty() || !clePubliqueServeur)
            throw ErreurAirPlay::messageIllisible("pair-setup M2 sans sel ou sans clé publique (" +
                                                  m2.resume() + ")");

        // Tens of milliseconds of 3072-bit arithmetic: on the background pool, so that the library's thread
        // goes on pacing the blocks of the rooms already playing meanwhile.
        // The secrets are drawn here, so that the pool's threads never use the random generator, which OpenSSL
        // keeps per thread.
        std::vector<CleSymetrique> secrets;
        // Draws 1 + 4 = 5 secrets, as many as calculeAvecLongueursPleines can use up, even if the
        // first turns out to be enough.
        for (int essai = 0; essai <= tiragesSupplementaires; ++essai)
            secrets.push_back(tirage());
        // Captures by reference, so the salt, the key and the secrets must stay alive in this
        // coroutine until the pool has finished.
        auto calcul = [&] { return calculeAvecLongueursPleines(*sel, *clePubliqueServeur, secrets); };
        const AppairageSRP::Calcul c =
            co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, std::move(calcul));
        const AppairageTLV8 m3{
            {Genre::seqNo, Octets{3}}, {Genre::publicKey, c.clePublique}, {Genre::proof, c.preuveClient}};
        const AppairageTLV8 m4 = co_await echange(client, m3, "M3", delai);

        const auto& l = c.longueurs;
        // With A and S at 384 bytes and B at 383, a first Authentication refusal restarts from M1.
        // With all three at 384 the encoding leaves no doubt, so the refusal stands.
        if (estRefusAuthentification(m4) && premierEssai &&
            !(estComplet(l.a) && estComplet(l.b) && estComplet(l.s))) {
            Journal::info(categorie, [&] {
                return "preuve refusée avec un encodage ambigu (longueurs minimales : A " + nombre(l.a) +
                       ", B " + nombre(l.b) + ", S " + nombre(l.s) + ") : second essai";
            });
            premierEssai = false;
            continue;
        }
        verifie(m4, 4);

        // A missing proof becomes an empty one and fails on its size, taking the same path as a
        // wrong proof.
        const Octets preuve = m4.valeur(Genre::proof).value_or(Octets{});
        if (!preuvesEgales(preuve, c.preuveServeur)) {
            Journal::info(categorie, [&] {
                return "preuve du serveur différente de celle calculée (reçue : " + nombre(preuve.size()) +
                       " octets, calculée : " + nombre(c.preuveServeur.size()) +
                       " octets) : appairage refusé";
            });
            throw ErreurAirPlay::appairageRefuse();
        }
        Journal::detail(categorie,
                        [&] { return "preuve du serveur conforme (" + nombre(preuve.size()) + " octets)"; });

        AppairageSecret secret(c.secret, true);
        auto canal =
            std::make_unique<AppairageCanalChiffre>(secret.chiffrement(AppairageSecret::Canal::controle()));
        // Installed only now, because M1 to M4 travel before the channel keys exist.
        co_await client.installe(std::move(canal));
        Journal::detail(categorie, [] { return std::string("canal de contrôle chiffré"); });
        co_return secret;
    }
}

} // namespace

asio::awaitable<AppairageSecret> appaire(ClientRTSP& client, Duree delai, TiragePrive tirage) {
    // Both the coroutine and the cleanup hold client by reference, so it must outlive the returned
    // awaitable.
    return Auralin::nettoieSiEchec(deroule(client, delai, std::move(tirage)),
                                   [&client] { return client.ferme(); });
}

} // namespace AuralinAirPlay::AppairageTransitoire
