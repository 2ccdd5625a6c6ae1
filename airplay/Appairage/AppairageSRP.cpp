/*
 * Computes the client's whole side of an SRP exchange in one call that keeps nothing between
 * exchanges. The server's key is checked first; the private value then gives A, the hashes give u
 * and x, and these lead to the shared number S, the key K and both proofs. The order and padding
 * of each hash input belong to the protocol: altering one makes the proofs disagree with the
 * peer's. M2 is only computed here, and comparing it with the server's answer is left to the
 * caller.
 */
#include "airplay/Appairage/AppairageSRP.hpp"

#include "airplay/Appairage/AppairageEntier.hpp"
#include "airplay/Appairage/AppairageModule.hpp"
#include "airplay/Appairage/Condenses.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <string>

namespace AuralinAirPlay::AppairageSRP {

namespace {

constexpr std::size_t octetsGroupe = 384;
constexpr std::string_view utilisateur = "Pair-Setup";

// The 3072-bit prime of the SRP group (the one of RFC 5054, shared with RFC 3526).
constexpr std::string_view premierHex = R"(
    FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74
    020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F1437
    4FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED
    EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF05
    98DA48361C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB
    9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B
    E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF695581718
    3995497CEA956AE515D2261898FA051015728E5A8AAAC42DAD33170D04507A33
    A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7
    ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864
    D87602733EC86A64521F2B18177B200CBBE117577A615D6C770988C0BAD946E2
    08E24FA074E5AB3143DB5BFCE0FD108E4B82D120A93AD2CAFFFFFFFFFFFFFFFF)";

OctetsVue utf8(std::string_view texte) noexcept {
    return {reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()};
}

// What depends on neither the code nor the exchange: N prepared for modular arithmetic, g, the
// multiplier k, and the two hashes that open M1. Those two pass through AppairageEntier to lose
// leading zero bytes, so a hash starting 00 7f enters M1 as 63 bytes.
struct Groupe {
    AppairageModule modulus;
    AppairageEntier generateur;
    AppairageEntier multiplicateur;
    Octets condenseGroupe;
    Octets condenseUtilisateur;

    static Groupe construit() {
        const Octets octetsN = *octetsDepuisHex(premierHex);
        const AppairageEntier g(Octets{5});
        const Octets hN = sha512({octetsN});
        const Octets hG = sha512({g.octetsMinimaux()});
        Octets xorNG(hN.size());
        for (std::size_t i = 0; i < xorNG.size(); ++i)
            xorNG[i] = hN[i] ^ hG[i];
        return Groupe{
            *AppairageModule::depuis(AppairageEntier(octetsN)),
            g,
            AppairageEntier(sha512({octetsN, g.octets(octetsGroupe)})),
            AppairageEntier(xorNG).octetsMinimaux(),
            AppairageEntier(sha512({utf8(utilisateur)})).octetsMinimaux(),
        };
    }
};

const Groupe& groupe() {
    // Built on the first call, and once even under concurrent callers, as C++ guarantees for a
    // local static. Later calls are spared the 2 · 3072 modular doublings that prepare N.
    static const Groupe instance = Groupe::construit();
    return instance;
}

} // namespace

Calcul calcule(std::string_view code, OctetsVue sel, OctetsVue clePubliqueServeur, OctetsVue prive) {
    if (clePubliqueServeur.size() > octetsGroupe)
        throw ErreurAirPlay::messageIllisible("clé publique SRP de " +
                                              std::to_string(clePubliqueServeur.size()) + " octets, " +
                                              std::to_string(octetsGroupe) + " au plus");
    const Groupe& G = groupe();
    const AppairageModule& N = G.modulus;
    const AppairageEntier B(clePubliqueServeur);
    // Below N, zero is the only multiple of N, a value SRP-6a forbids for B.
    if (B.estZero() || !(B < N.modulus()))
        throw ErreurAirPlay::messageIllisible("clé publique SRP hors du groupe");

    const AppairageEntier a(prive);
    const AppairageEntier A = N.puissance(G.generateur, a);
    const AppairageEntier u(sha512({A.octets(octetsGroupe), B.octets(octetsGroupe)}));
    const std::string identite = std::string(utilisateur) + ":" + std::string(code);
    const AppairageEntier x(sha512({sel, sha512({utf8(identite)})}));
    // The server forms B as k·g^x + g^b, so taking k·g^x away leaves g^b; difference wraps a
    // negative result back into 0 … N−1.
    const AppairageEntier base = N.difference(B, N.produit(G.multiplicateur, N.puissance(G.generateur, x)));
    // The exponent is the plain integer sum, about 1024 bits long with a 32-byte private value. It
    // must not be reduced modulo N, because exponents do not repeat with period N.
    const AppairageEntier S = N.puissance(base, a + u * x);

    const Octets sMin = S.octetsMinimaux();
    CleSymetrique K(sha512({sMin}));
    Octets aMin = A.octetsMinimaux();
    const Octets bMin = B.octetsMinimaux();
    Octets m1 = sha512({G.condenseGroupe, G.condenseUtilisateur, sel, aMin, bMin, K.octets()});
    Octets m2 = sha512({aMin, m1, K.octets()});
    // Sizes are taken before the moves in the return, which would leave aMin without its bytes.
    const Longueurs longueurs{aMin.size(), bMin.size(), sMin.size()};
    return Calcul{std::move(aMin), std::move(m1), std::move(m2), std::move(K), longueurs};
}

Calcul calcule(std::string_view code, OctetsVue sel, OctetsVue clePubliqueServeur) {
    // The temporary secret lives until the end of the full expression, so its bytes outlast the
    // call that reads them.
    return calcule(code, sel, clePubliqueServeur, secretAleatoire().octets());
}

CleSymetrique secretAleatoire() {
    return CleSymetrique::aleatoire(32);
}

} // namespace AuralinAirPlay::AppairageSRP
