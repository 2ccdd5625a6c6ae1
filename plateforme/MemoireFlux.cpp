/*
 * Steers the sound server's choice of sink for one kind of stream, by moving a silent stream of
 * that kind or by rewriting stored entries. identiteDe reduces a stream's properties to those that
 * pick its entry, and pointe compares and declares just these. pointe files a Temoin in temoins_
 * for the stream it opens; libpulse's callbacks then take that stream through its move to its
 * closing, where retire drops both. oublie opens no stream: it reads the entries and writes back
 * the ones it changed.
 */
#include "plateforme/MemoireFlux.hpp"

#include "plateforme/RequetesPulse.hpp"

#include <pulse/introspect.h>

#include <algorithm>
#include <array>

namespace AuralinPlateforme {

namespace {

// What PulseAudio keys its entries by, and what WirePlumber keys them by, in its order.
constexpr const char* cleMemoirePulse = "module-stream-restore.id";
constexpr std::array<const char*, 4> clesWirePlumber{PA_PROP_MEDIA_ROLE, PA_PROP_APPLICATION_ID,
                                                     PA_PROP_APPLICATION_NAME, PA_PROP_MEDIA_NAME};

} // namespace

// Neither callback frees the Temoin when it disconnects the stream: the terminated state that
// follows brings etat back to do it.
struct RelaisMemoireFlux {
    static void etat(pa_stream* flux, void* utilisateur) {
        auto& temoin = *static_cast<MemoireFlux::Temoin*>(utilisateur);
        switch (pa_stream_get_state(flux)) {
        case PA_STREAM_READY:
            // Made on the sink already: the entry names it.
            if (pa_stream_get_device_index(flux) == temoin.puits) {
                pa_stream_disconnect(flux);
                break;
            }
            // From here on pointe no longer counts this stream as serving its kind, since a call
            // made now needs a move later than this one.
            temoin.deplacementDemande = true;
            if (auto* operation = pa_context_move_sink_input_by_index(
                    pa_stream_get_context(flux), pa_stream_get_index(flux), temoin.puits, nullptr, nullptr))
                pa_operation_unref(operation);
            else
                pa_stream_disconnect(flux);
            break;
        // retire erases the Temoin, so nothing may read temoin after it.
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            // libpulse holds the stream while it calls back.
            temoin.memoire->retire(temoin);
            break;
        default:
            break;
        }
    }
    static void deplace(pa_stream* flux, void*) { pa_stream_disconnect(flux); }
};

// A stream with media.role music and an application.name gives the media.role pair alone, so two
// music players without a module-stream-restore.id compare equal. Null properties, or none of the
// keys, give an empty identity.
MemoireFlux::Identite MemoireFlux::identiteDe(const pa_proplist* proprietes) {
    Identite identite;
    if (proprietes == nullptr) return identite;
    if (const char* valeur = pa_proplist_gets(proprietes, cleMemoirePulse))
        identite.emplace_back(cleMemoirePulse, valeur);
    // WirePlumber keys the entry by the first of these that the stream has, whatever else it declares.
    for (const char* cle : clesWirePlumber)
        if (const char* valeur = pa_proplist_gets(proprietes, cle)) {
            identite.emplace_back(cle, valeur);
            break;
        }
    return identite;
}

void MemoireFlux::pointe(pa_context* contexte, const Identite& identite, std::uint32_t puits) {
    if (std::any_of(temoins_.begin(), temoins_.end(), [&](const Temoin& temoin) {
            return !temoin.deplacementDemande && temoin.puits == puits && temoin.identite == identite;
        }))
        return;
    pa_proplist* proprietes = pa_proplist_new();
    for (const auto& [cle, valeur] : identite)
        pa_proplist_sets(proprietes, cle.c_str(), valeur.c_str());
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, 48000, 2};
    pa_stream* flux = pa_stream_new_with_proplist(contexte, "Auralin", &format, nullptr, proprietes);
    pa_proplist_free(proprietes);
    if (flux == nullptr) return;
    // A std::list keeps each Temoin at its address while others come and go; libpulse holds that
    // address as the callbacks' argument.
    auto& temoin = temoins_.emplace_back(Temoin{this, flux, puits, identite, false});
    pa_stream_set_state_callback(flux, &RelaisMemoireFlux::etat, &temoin);
    pa_stream_set_moved_callback(flux, &RelaisMemoireFlux::deplace, &temoin);
    // No sink is named, so the server picks one, and etat compares it with puits once the stream
    // is ready.
    if (pa_stream_connect_playback(flux, nullptr, nullptr, PA_STREAM_START_CORKED, nullptr, nullptr) < 0)
        retire(temoin);
}

void MemoireFlux::arrete() noexcept {
    while (!temoins_.empty()) {
        auto& temoin = temoins_.front();
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(temoin.flux))) pa_stream_disconnect(temoin.flux);
        retire(temoin);
    }
}

void MemoireFlux::retire(Temoin& temoin) noexcept {
    // The callbacks go first: after the disconnect in arrete, the stream's terminated state would
    // otherwise reach an erased Temoin.
    pa_stream_set_state_callback(temoin.flux, nullptr, nullptr);
    pa_stream_set_moved_callback(temoin.flux, nullptr, nullptr);
    pa_stream_unref(temoin.flux);
    const auto place = std::find_if(temoins_.begin(), temoins_.end(),
                                    [&](const Temoin& autre) { return &autre == &temoin; });
    if (place != temoins_.end()) temoins_.erase(place);
}

void MemoireFlux::oublie(ConnexionPulse& connexion, const std::string& puits) {
    const auto entrees = RequetesPulse::memoire(connexion);
    if (!entrees) return;
    std::vector<EntreeMemoire> aOublier;
    for (auto entree : *entrees)
        if (entree.puits == puits) {
            // The entry is a copy that keeps its other fields, so only the sink differs when it is
            // written back.
            entree.puits.clear();
            aOublier.push_back(std::move(entree));
        }
    if (!aOublier.empty()) RequetesPulse::ecrisMemoire(connexion, aOublier);
}

} // namespace AuralinPlateforme
