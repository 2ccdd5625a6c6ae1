/*
 * Turns libpulse's asynchronous requests into blocking calls that return plain values. A request
 * passes a callback and the address of a collector on its own stack; the callback fills the
 * collector and signals the connection, and the request waits for the operation's end before it
 * reads the result. Lists go through `liste` and `recoisElement`, yes-or-no answers through
 * `reussit`; server information and module indexes have small collectors of their own. The
 * converters copy what they keep, since libpulse only lends its structures for the time of the
 * callback.
 */
#include "plateforme/RequetesPulse.hpp"

#include "plateforme/ProgrammeSon.hpp"

#include <pulse/ext-stream-restore.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/sample.h>

#include <array>
#include <charconv>
#include <cstring>

namespace AuralinPlateforme::RequetesPulse {

namespace {

// An absent property and a null list both read as empty, so the callers test for emptiness, not
// for null.
std::string propriete(const pa_proplist* liste, const char* cle) {
    const char* valeur = liste != nullptr ? pa_proplist_gets(liste, cle) : nullptr;
    return valeur != nullptr ? valeur : "";
}

// Each source is tried only when the one before is empty. The icon's name is the last resort, and
// only for a binary that `estUnInterpreteur` recognises; for another binary the answer is then
// empty.
std::string identiteDe(const pa_proplist* liste, std::uint32_t programme) {
    const auto binaire = propriete(liste, PA_PROP_APPLICATION_PROCESS_BINARY);
    if (auto nom = nomDuProgramme(programme, binaire); !nom.empty()) return nom;
    if (auto id = propriete(liste, PA_PROP_APPLICATION_ID); !id.empty()) return id;
    return estUnInterpreteur(binaire) ? propriete(liste, PA_PROP_APPLICATION_ICON_NAME) : "";
}

// Takes the whole text or nothing: `4120` gives 4120, while `4120x` stops before the end, `-3` is
// not positive and `99999999999` overflows 32 bits, so these three give 0. An absent property is
// an empty text, which from_chars rejects, and gives 0 too.
std::int32_t pidDe(const pa_proplist* liste, const char* cle) {
    const auto texte = propriete(liste, cle);
    std::int32_t pid = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), pid);
    return erreur == std::errc{} && fin == texte.data() + texte.size() && pid > 0 ? pid : 0;
}

std::int32_t pidDeclare(const pa_proplist* liste) {
    return pidDe(liste, PA_PROP_APPLICATION_PROCESS_ID);
}

// PipeWire gives each of its own clients the pid at the other end of its socket, which no client can set. A
// client of its pulse server carries that server's pid there instead (the pulse server reads its client's
// socket only to find a Flatpak), and PulseAudio gives none: their declaration stands alone.
bool contreditParLeServeur(const pa_proplist* liste, std::int32_t declare) {
    if (propriete(liste, "client.api") == "pipewire-pulse") return false;
    const auto garanti = pidDe(liste, "pipewire.sec.pid");
    return garanti != 0 && garanti != declare;
}

// Filled by position, so the values must stay in the field order of `PuitsPulse`. The bits are
// those a sample occupies, not those it uses: 16-bit samples take 2 bytes and give 16, but 24-bit
// ones stored in 32-bit words take 4 and give 32.
PuitsPulse puitsDe(const pa_sink_info& info) {
    return {info.index,
            info.name != nullptr ? info.name : "",
            info.owner_module,
            (info.flags & PA_SINK_NETWORK) != 0,
            propriete(info.proplist, PA_PROP_DEVICE_BUS) == "bluetooth",
            propriete(info.proplist, proprieteEtiquette),
            info.sample_spec.format == PA_SAMPLE_FLOAT32LE || info.sample_spec.format == PA_SAMPLE_FLOAT32BE,
            static_cast<std::uint32_t>(pa_sample_size_of_format(info.sample_spec.format) * 8),
            info.sample_spec.channels,
            info.sample_spec.rate};
}

std::pair<std::uint32_t, std::string> indexEtCle(const pa_sink_input_info& info) {
    return {info.index, cleMemoireDe(info)};
}

// A null name or device becomes an empty string; `ecrisMemoire` turns an empty sink back into
// null, so an entry read here can be written again with the same meaning.
EntreeMemoire entreeDe(const pa_ext_stream_restore_info& info) {
    return {info.name != nullptr ? info.name : "", info.device != nullptr ? info.device : "",
            info.channel_map, info.volume, info.mute != 0};
}

// A list answer: one call per item, then one with `eol` set (negative on failure).
template <typename Valeur> struct Collecte {
    ConnexionPulse& connexion;
    std::vector<Valeur> valeurs;
    bool echec = false;
};

// The converter is a template argument rather than data, so each instantiation is a plain function
// that fits libpulse's C callback type and leaves the user pointer to the collector.
template <typename Info, typename Valeur, Valeur (*convertis)(const Info&)>
void recoisElement(pa_context*, const Info* info, int eol, void* utilisateur) {
    auto& collecte = *static_cast<Collecte<Valeur>*>(utilisateur);
    if (eol < 0) collecte.echec = true;
    if (eol == 0 && info != nullptr) collecte.valeurs.push_back(convertis(*info));
    if (eol != 0) collecte.connexion.signale();
}

// Waits for the operation's end and releases it; whether it completed (a null one did not start).
bool aboutit(ConnexionPulse& connexion, pa_operation* operation) {
    if (operation == nullptr) return false;
    // The state is tested again after each wake-up, because the signal may come from another
    // request's callback, as in `etat`. An operation that ended before its turn is not waited for.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        connexion.attendsSignal();
    // Read before the release, after which the operation may be gone. A cancelled operation ends
    // without its closing callback, so `echec` alone would miss it.
    const bool termine = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return termine;
}

// `lance` is given the callback and the collector's address, and must return the operation it
// started. A failure drops the items already received: the caller gets a full list or none.
template <typename Info, typename Valeur, Valeur (*convertis)(const Info&), typename Lance>
std::optional<std::vector<Valeur>> liste(ConnexionPulse& connexion, Lance lance) {
    Collecte<Valeur> collecte{connexion, {}, false};
    if (!aboutit(connexion, lance(&recoisElement<Info, Valeur, convertis>, &collecte)) || collecte.echec)
        return std::nullopt;
    return std::move(collecte.valeurs);
}

// For requests on one object, which libpulse answers as a list of one: a failed request and an
// empty list both give none.
template <typename Valeur> std::optional<Valeur> seul(std::optional<std::vector<Valeur>> valeurs) {
    if (!valeurs || valeurs->empty()) return std::nullopt;
    return std::move(valeurs->front());
}

struct Succes {
    ConnexionPulse& connexion;
    bool reussi = false;
};

void recoisSucces(pa_context*, int succes, void* utilisateur) {
    auto& attente = *static_cast<Succes*>(utilisateur);
    attente.reussi = succes != 0;
    attente.connexion.signale();
}

template <typename Lance> bool reussit(ConnexionPulse& connexion, Lance lance) {
    Succes attente{connexion};
    // `reussi` starts false, so a request whose callback never runs counts as a failure.
    connexion.attends(lance(&recoisSucces, &attente));
    return attente.reussi;
}

struct Serveur {
    ConnexionPulse& connexion;
    std::optional<std::string> parDefaut;
    std::optional<std::uint32_t> frequence;
    std::optional<std::string> nom;
};

// A null `info` means the request failed and leaves the three values unset. A null name inside a
// valid answer becomes an empty string instead, so `etat` can take an unset `parDefaut` as the
// sign of a failure.
void recoisServeur(pa_context*, const pa_server_info* info, void* utilisateur) {
    auto& attente = *static_cast<Serveur*>(utilisateur);
    if (info != nullptr) {
        attente.parDefaut = info->default_sink_name != nullptr ? info->default_sink_name : "";
        attente.frequence = info->sample_spec.rate;
        attente.nom = info->server_name != nullptr ? info->server_name : "";
    }
    attente.connexion.signale();
}

Serveur serveur(ConnexionPulse& connexion) {
    Serveur attente{connexion, {}, {}, {}};
    connexion.attends(pa_context_get_server_info(connexion.contexte(), &recoisServeur, &attente));
    return attente;
}

struct Index {
    ConnexionPulse& connexion;
    std::optional<std::uint32_t> index;
};

void recoisIndex(pa_context*, std::uint32_t index, void* utilisateur) {
    auto& attente = *static_cast<Index*>(utilisateur);
    // PA_INVALID_INDEX is how libpulse reports a module that did not load; it is dropped here so
    // that it cannot pass for an index.
    if (index != PA_INVALID_INDEX) attente.index = index;
    attente.connexion.signale();
}

} // namespace

ClientPulse clientDe(const pa_client_info& info) {
    const auto pid = pidDeclare(info.proplist);
    const auto binaire = propriete(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    // A declared pid that PipeWire contradicts counts as 0 when looking for the program, and so
    // for the identity drawn from it, while the `pid` field keeps the declared value.
    const auto cru = contreditParLeServeur(info.proplist, pid) ? 0 : pid;
    const auto programme = programmeDe(cru, binaire, info.index);
    return {info.index,
            pid,
            binaire,
            propriete(info.proplist, PA_PROP_APPLICATION_ID),
            propriete(info.proplist, "pipewire.access.portal.app_id"),
            identiteDe(info.proplist, programme),
            programme};
}

FluxPulse fluxDe(const pa_sink_input_info& info) {
    const auto binaire = propriete(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    // There is no check against the guaranteed pid here, unlike in `clientDe`, since a stream can
    // set that property itself. The owning client's index is passed where `clientDe` passes its
    // own, so both give the same number for one client.
    const auto programme = programmeDe(pidDeclare(info.proplist), binaire, info.client);
    return {info.index, info.client, info.sink, info.corked != 0, identiteDe(info.proplist, programme), programme};
}

std::string cleMemoireDe(const pa_sink_input_info& info) {
    return propriete(info.proplist, "module-stream-restore.id");
}

std::optional<std::vector<ClientPulse>> clients(ConnexionPulse& connexion) {
    return liste<pa_client_info, ClientPulse, &clientDe>(connexion, [&](auto rappel, void* donnees) {
        return pa_context_get_client_info_list(connexion.contexte(), rappel, donnees);
    });
}

std::optional<std::vector<FluxPulse>> flux(ConnexionPulse& connexion) {
    return liste<pa_sink_input_info, FluxPulse, &fluxDe>(connexion, [&](auto rappel, void* donnees) {
        return pa_context_get_sink_input_info_list(connexion.contexte(), rappel, donnees);
    });
}

std::optional<std::vector<std::pair<std::uint32_t, std::string>>> clesMemoire(ConnexionPulse& connexion) {
    return liste<pa_sink_input_info, std::pair<std::uint32_t, std::string>, &indexEtCle>(
        connexion, [&](auto rappel, void* donnees) {
            return pa_context_get_sink_input_info_list(connexion.contexte(), rappel, donnees);
        });
}

std::optional<FluxPulse> flux(ConnexionPulse& connexion, std::uint32_t index) {
    return seul(liste<pa_sink_input_info, FluxPulse, &fluxDe>(connexion, [&](auto rappel, void* donnees) {
        return pa_context_get_sink_input_info(connexion.contexte(), index, rappel, donnees);
    }));
}

std::optional<std::vector<PuitsPulse>> puits(ConnexionPulse& connexion) {
    return liste<pa_sink_info, PuitsPulse, &puitsDe>(connexion, [&](auto rappel, void* donnees) {
        return pa_context_get_sink_info_list(connexion.contexte(), rappel, donnees);
    });
}

std::optional<EtatSon> etat(ConnexionPulse& connexion) {
    auto* contexte = connexion.contexte();
    Collecte<ClientPulse> clients{connexion, {}, false};
    Collecte<FluxPulse> flux{connexion, {}, false};
    Collecte<PuitsPulse> puits{connexion, {}, false};
    Serveur serveur{connexion, {}, {}, {}};
    const std::array<pa_operation*, 4> operations{
        pa_context_get_client_info_list(contexte, &recoisElement<pa_client_info, ClientPulse, &clientDe>, &clients),
        pa_context_get_sink_input_info_list(contexte, &recoisElement<pa_sink_input_info, FluxPulse, &fluxDe>,
                                            &flux),
        pa_context_get_sink_info_list(contexte, &recoisElement<pa_sink_info, PuitsPulse, &puitsDe>, &puits),
        pa_context_get_server_info(contexte, &recoisServeur, &serveur)};
    bool complet = true;
    // `aboutit` stands before `&&` so that it runs for each operation even after a failure: one
    // that was skipped would be neither awaited nor released, and its callback could later write
    // into collectors that are gone.
    for (auto* operation : operations)
        complet = aboutit(connexion, operation) && complet;
    if (!complet || clients.echec || flux.echec || puits.echec || !serveur.parDefaut) return std::nullopt;
    return EtatSon{std::move(clients.valeurs), std::move(flux.valeurs), std::move(puits.valeurs),
                   std::move(*serveur.parDefaut)};
}

std::optional<PuitsPulse> puits(ConnexionPulse& connexion, const std::string& nom) {
    return seul(liste<pa_sink_info, PuitsPulse, &puitsDe>(connexion, [&](auto rappel, void* donnees) {
        return pa_context_get_sink_info_by_name(connexion.contexte(), nom.c_str(), rappel, donnees);
    }));
}

// This and the two below each make a full request to the server, and give none when it fails.
std::optional<std::string> puitsParDefaut(ConnexionPulse& connexion) { return serveur(connexion).parDefaut; }

std::optional<std::uint32_t> frequenceServeur(ConnexionPulse& connexion) { return serveur(connexion).frequence; }

std::optional<std::string> nomServeur(ConnexionPulse& connexion) { return serveur(connexion).nom; }

bool deplace(ConnexionPulse& connexion, std::uint32_t flux, std::uint32_t puits) {
    return reussit(connexion, [&](auto rappel, void* donnees) {
        return pa_context_move_sink_input_by_index(connexion.contexte(), flux, puits, rappel, donnees);
    });
}

bool deplace(ConnexionPulse& connexion, std::uint32_t flux, const std::string& puits) {
    return reussit(connexion, [&](auto rappel, void* donnees) {
        return pa_context_move_sink_input_by_name(connexion.contexte(), flux, puits.c_str(), rappel, donnees);
    });
}

std::optional<std::uint32_t> charge(ConnexionPulse& connexion, const std::string& module,
                                    const std::string& arguments) {
    // The answer is an index and not a success flag, hence a collector of its own rather than
    // `reussit`.
    Index attente{connexion, {}};
    connexion.attends(pa_context_load_module(connexion.contexte(), module.c_str(), arguments.c_str(),
                                             &recoisIndex, &attente));
    return attente.index;
}

bool decharge(ConnexionPulse& connexion, std::uint32_t module) {
    return reussit(connexion, [&](auto rappel, void* donnees) {
        return pa_context_unload_module(connexion.contexte(), module, rappel, donnees);
    });
}

bool suspend(ConnexionPulse& connexion, std::uint32_t puits, bool suspendu) {
    return reussit(connexion, [&](auto rappel, void* donnees) {
        return pa_context_suspend_sink_by_index(connexion.contexte(), puits, suspendu ? 1 : 0, rappel, donnees);
    });
}

bool abonne(ConnexionPulse& connexion, pa_subscription_mask_t masque) {
    return reussit(connexion, [&](auto rappel, void* donnees) {
        return pa_context_subscribe(connexion.contexte(), masque, rappel, donnees);
    });
}

std::optional<std::vector<EntreeMemoire>> memoire(ConnexionPulse& connexion) {
    return liste<pa_ext_stream_restore_info, EntreeMemoire, &entreeDe>(
        connexion, [&](auto rappel, void* donnees) {
            return pa_ext_stream_restore_read(connexion.contexte(), rappel, donnees);
        });
}

bool ecrisMemoire(ConnexionPulse& connexion, const std::vector<EntreeMemoire>& entrees) {
    std::vector<pa_ext_stream_restore_info> infos;
    // The structures only borrow the strings of `entrees`, which must stay unchanged until the
    // write call has returned. An empty sink becomes null, libpulse's way of saying that no device
    // is set.
    for (const auto& entree : entrees)
        infos.push_back({entree.cle.c_str(), entree.carte, entree.volume,
                         entree.puits.empty() ? nullptr : entree.puits.c_str(), entree.muet ? 1 : 0});
    return reussit(connexion, [&](auto rappel, void* donnees) {
        // PA_UPDATE_REPLACE overwrites the entries that have the same keys and keeps the others,
        // where PA_UPDATE_SET would drop them.
        return pa_ext_stream_restore_write(connexion.contexte(), PA_UPDATE_REPLACE, infos.data(),
                                           static_cast<unsigned>(infos.size()), 0, rappel, donnees);
    });
}

} // namespace AuralinPlateforme::RequetesPulse
