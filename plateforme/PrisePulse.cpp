#include "plateforme/PrisePulse.hpp"

#include "plateforme/ProgrammeSon.hpp"
#include "plateforme/TravailleurPulse.hpp"

#include "fondation/Uuid.hpp"

#include <asio/post.hpp>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <string_view>
#include <system_error>
#include <thread>

namespace AuralinPlateforme {

namespace {

// A sink made by the pulse server of PipeWire can be announced after the answer to its loading; both servers
// answer an unloading before they stop listing the sink (PipeWire's still listed 13 of 50 at the next
// request). The sinks are looked at every 10 ms for up to 2 s; a removed sink left the list within 1 ms at
// the median, 29 ms at most, on a loaded machine.
constexpr int essaisListe = 200;
constexpr auto pauseListe = std::chrono::milliseconds(10);
// Loadings whose name another sink took meanwhile, before the creation gives up.
constexpr int essaisNom = 5;
// PipeWire's largest graph cycle unless configured otherwise (`clock.max-quantum`).
constexpr int imagesParCyclePipeWire = 2048;

// A stream sent back and still on the sink this long after the move was answered: the move did not hold (PipeWire
// showed our moves back 2–14 ms after we asked them), and it is judged afresh.
constexpr auto renvoiTenu = std::chrono::seconds(2);

constexpr std::string_view prefixePuits = "auralin-capture";

// The first of `auralin-capture`, `auralin-capture-2`… that no sink has.
std::string nomLibre(const std::vector<PuitsPulse>& tous) {
    for (int rang = 1;; ++rang) {
        auto nom = std::string(prefixePuits) + (rang == 1 ? "" : "-" + std::to_string(rang));
        if (std::none_of(tous.begin(), tous.end(), [&](const PuitsPulse& puits) { return puits.nom == nom; }))
            return nom;
    }
}

// Looks at the server's sinks until `voulu` holds of them, every 10 ms for up to 2 s, with the loop unlocked
// in between; whether it did. Lock held.
template <typename Condition>
bool attendsPuits(ConnexionPulse& connexion, Condition voulu) {
    for (int essai = 0; essai < essaisListe; ++essai) {
        if (voulu(RequetesPulse::puits(connexion).value_or(std::vector<PuitsPulse>{}))) return true;
        if (!connexion.pret()) return false;
        connexion.boucle().unlock();
        std::this_thread::sleep_for(pauseListe);
        connexion.boucle().lock();
    }
    return false;
}

// Unloads a sink of ours, then waits until the server lists no sink of its tag: a sink made meanwhile would
// find the name still taken and take the next one. Whether it was unloaded. Lock held.
bool retirePuits(ConnexionPulse& connexion, std::uint32_t module, const std::string& etiquette) {
    if (!RequetesPulse::decharge(connexion, module)) return false;
    attendsPuits(connexion, [&](const std::vector<PuitsPulse>& tous) {
        return std::none_of(tous.begin(), tous.end(),
                            [&](const PuitsPulse& puits) { return puits.etiquette == etiquette; });
    });
    return true;
}

bool processusVivant(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// The run that tagged a sink "<pid>-<uuid>"; none for another tag.
std::optional<pid_t> auteur(const std::string& etiquette) {
    pid_t pid = 0;
    const auto [fin, erreur] = std::from_chars(etiquette.data(), etiquette.data() + etiquette.size(), pid);
    if (erreur != std::errc{} || fin == etiquette.data() || *fin != '-' || pid <= 0) return std::nullopt;
    return pid;
}

// Whether the run that tagged a sink has ended (a tag of another form counts as ended).
bool auteurParti(const std::string& etiquette) {
    const auto pid = auteur(etiquette);
    return !pid || (*pid != ::getpid() && !processusVivant(*pid));
}

bool deCeProcessus(const std::string& etiquette) { return auteur(etiquette) == ::getpid(); }

std::string texteEnMinuscules(std::string texte) {
    std::transform(texte.begin(), texte.end(), texte.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return texte;
}

// The way back of stream `flux`, seen on sink `puits`: that sink by name, or the default output when it was the
// default one (or is unknown).
FluxRestaure origine(std::uint32_t flux, std::uint32_t puits, const std::string& identite,
                     const std::vector<PuitsPulse>& tous, const std::string& parDefaut) {
    const auto trouve = std::find_if(tous.begin(), tous.end(), [&](const PuitsPulse& p) { return p.index == puits; });
    const std::string nom = trouve != tous.end() ? trouve->nom : "";
    return {flux, nom, nom.empty() || nom == parDefaut, identite};
}

} // namespace

struct RelaisPrisePulse {
    static void evenement(pa_context* contexte, pa_subscription_event_type_t type, std::uint32_t index,
                          void* utilisateur) {
        static_cast<PrisePulse*>(utilisateur)->surEvenement(contexte, type, index);
    }
    template <PrisePulse::Lecture lecture>
    static void flux(pa_context* contexte, const pa_sink_input_info* info, int eol, void* utilisateur) {
        if (eol == 0 && info != nullptr)
            static_cast<PrisePulse*>(utilisateur)->surFlux(contexte, *info, lecture);
    }
    static void liste(pa_context* contexte, const pa_sink_input_info* info, int eol, void* utilisateur) {
        auto& prise = *static_cast<PrisePulse*>(utilisateur);
        if (eol == 0 && info != nullptr)
            prise.surFlux(contexte, *info, PrisePulse::Lecture::autre);
        else
            prise.surFinListe();
    }
    static void relecture(pa_mainloop_api*, pa_time_event*, const timeval*, void* utilisateur) {
        static_cast<PrisePulse*>(utilisateur)->surRelecture();
    }
    static void deplacement(pa_context*, int succes, void* utilisateur) {
        const auto& deplacement = *static_cast<PrisePulse::Deplacement*>(utilisateur);
        deplacement.prise->surDeplacement(deplacement.flux, succes != 0);
    }
    static void renvoi(pa_context*, int succes, void* utilisateur) {
        const auto& renvoi = *static_cast<PrisePulse::Renvoi*>(utilisateur);
        renvoi.prise->surRenvoi(renvoi.flux, succes != 0);
    }
};

std::shared_ptr<PrisePulse> PrisePulse::nouvelle(Auralin::Duree fragment) {
    return std::shared_ptr<PrisePulse>(new PrisePulse(fragment));
}

PrisePulse::PrisePulse(Auralin::Duree fragment)
    : etiquette_(std::to_string(::getpid()) + "-" + texteEnMinuscules(Auralin::Uuid::aleatoire().texte())),
      fragment_(fragment), client_(PA_INVALID_INDEX), module_(PA_INVALID_INDEX), puits_(PA_INVALID_INDEX) {}

PrisePulse::~PrisePulse() { detruis(); }

namespace {

// Puts back the streams of every tagged sink that `aRendre` picks by its tag, by the map (else to the default
// output), and removes those sinks and their files. Lock held.
PrisePulse::RestesNettoyes rendsPuits(ConnexionPulse& connexion, bool (*aRendre)(const std::string& etiquette)) {
    PrisePulse::RestesNettoyes nettoyes;
    const auto tous = RequetesPulse::puits(connexion);
    if (!tous) return nettoyes;
    for (const auto& laisse : *tous) {
        if (laisse.etiquette.empty() || !aRendre(laisse.etiquette)) continue;
        const auto fichier = CarteRestauration::chemin(laisse.etiquette);
        const auto carte = CarteRestauration::lis(fichier).value_or(CarteRestauration{});
        const auto parDefaut = RequetesPulse::puitsParDefaut(connexion).value_or("");
        for (const auto& flux : RequetesPulse::flux(connexion).value_or(std::vector<FluxPulse>{})) {
            if (flux.puits != laisse.index) continue;
            // By its index while the app still runs; by the program when the app came back with a new stream.
            auto origine = std::find_if(carte.flux.begin(), carte.flux.end(),
                                        [&](const FluxRestaure& entree) { return entree.flux == flux.index; });
            if (origine == carte.flux.end())
                origine = std::find_if(carte.flux.begin(), carte.flux.end(), [&](const FluxRestaure& entree) {
                    return !flux.identite.empty() && entree.identite == flux.identite;
                });
            const bool versOrigine = origine != carte.flux.end() && !origine->parDefaut && !origine->puits.empty();
            if ((versOrigine && RequetesPulse::deplace(connexion, flux.index, origine->puits)) ||
                RequetesPulse::deplace(connexion, flux.index, parDefaut))
                ++nettoyes.flux;
        }
        if (retirePuits(connexion, laisse.module, laisse.etiquette)) ++nettoyes.puits;
        MemoireFlux::oublie(connexion, laisse.nom);
        CarteRestauration::efface(fichier);
    }
    return nettoyes;
}

// The same over a connection of its own.
std::optional<PrisePulse::RestesNettoyes> rendsPuits(int& erreur, bool (*aRendre)(const std::string& etiquette)) {
    ConnexionPulse connexion("Auralin", false);
    ConnexionPulse::Verrou verrou(connexion);
    erreur = connexion.attendsPret();
    if (erreur != 0) return std::nullopt;
    return rendsPuits(connexion, aRendre);
}

} // namespace

PrisePulse::RestesNettoyes PrisePulse::nettoieRestes(ConnexionPulse& connexion) {
    return rendsPuits(connexion, &auteurParti);
}

std::optional<PrisePulse::RestesNettoyes> PrisePulse::nettoieRestes(int& erreur) {
    return rendsPuits(erreur, &auteurParti);
}

std::optional<PrisePulse::RestesNettoyes> PrisePulse::nettoieLesNotres(int& erreur) {
    return rendsPuits(erreur, &deCeProcessus);
}

std::int32_t PrisePulse::cree(const std::vector<std::uint32_t>& programmes) {
    connexion_ = std::make_unique<ConnexionPulse>("Auralin", false);
    ConnexionPulse::Verrou verrou(*connexion_);
    if (const int erreur = connexion_->attendsPret(); erreur != 0) return erreur;
    nettoieRestes(*connexion_);
    const auto frequence = RequetesPulse::frequenceServeur(*connexion_);
    if (!frequence) return connexion_->erreur();
    const bool pipeWire = RequetesPulse::nomServeur(*connexion_).value_or("").find("PipeWire") != std::string::npos;
    lectures_.annonceLesDeplacements(!pipeWire);
    reveilleLePuits_ = !pipeWire;
    client_ = pa_context_get_index(connexion_->contexte());
    for (int essai = 0; essai < essaisNom && puits_ == PA_INVALID_INDEX; ++essai)
        if (const auto statut = chargePuits(*frequence, pipeWire); statut != 0) return statut;
    if (puits_ == PA_INVALID_INDEX) return PA_ERR_EXIST;
    programmes_ = {programmes.begin(), programmes.end()};
    for (const auto& client : RequetesPulse::clients(*connexion_).value_or(std::vector<ClientPulse>{}))
        if (programmes_.contains(client.programme)) identites_.insert(client.identite);
    identites_.erase("");
    pa_context_set_subscribe_callback(connexion_->contexte(), &RelaisPrisePulse::evenement, this);
    RequetesPulse::abonne(*connexion_, PA_SUBSCRIPTION_MASK_SINK_INPUT);
    return 0;
}

std::int32_t PrisePulse::chargePuits(std::uint32_t frequence, bool pipeWire) {
    const auto tous = RequetesPulse::puits(*connexion_);
    if (!tous) return connexion_->erreur();
    // PipeWire runs the sink's graph at the shortest cycle any of its streams asks for: a player's 10 ms
    // made it 512 frames. On a busy machine the pulse server then came late for a cycle every second or so,
    // and its readers of the monitor each lost or shifted that cycle differently. The longest cycle PipeWire
    // allows by default (2048 frames, 42.7 ms at 48 kHz) costs nothing here: the recording's fragments are
    // longer, and the app is heard only through the capture. It also holds when a stream asking another
    // latency comes and goes, which changed the quantum and dropped what the sink had taken for the old one.
    const std::string cycle = pipeWire ? " node.force-quantum=" + std::to_string(imagesParCyclePipeWire) : "";
    const auto module = RequetesPulse::charge(
        *connexion_, "module-null-sink",
        "sink_name=" + nomLibre(*tous) + " sink_properties='device.description=Auralin " +
            proprieteEtiquette + "=" + etiquette_ + cycle +
            "' format=float32le channels=2 channel_map=front-left,front-right rate=" +
            std::to_string(frequence));
    if (!module) return connexion_->erreur();
    module_ = *module;
    const auto deCettePrise = [&](const PuitsPulse& puits) { return puits.etiquette == etiquette_; };
    std::vector<PuitsPulse> apres;
    const bool annonce = attendsPuits(*connexion_, [&](std::vector<PuitsPulse> tous) {
        apres = std::move(tous);
        return std::any_of(apres.begin(), apres.end(), deCettePrise);
    });
    if (!annonce) return connexion_->pret() ? PA_ERR_NOENTITY : connexion_->erreur();
    const auto notre = std::find_if(apres.begin(), apres.end(), deCettePrise);
    // PulseAudio renames a sink whose name is taken; PipeWire lets two sinks share one, and a lookup by that
    // name could then reach the other: such a sink is unloaded, the next loading takes another name.
    const auto duMemeNom = [&](const PuitsPulse& puits) { return puits.nom == notre->nom; };
    if (std::count_if(apres.begin(), apres.end(), duMemeNom) == 1) {
        puits_ = notre->index;
        nomPuits_ = notre->nom;
        return 0;
    }
    if (!retirePuits(*connexion_, module_, etiquette_)) return connexion_->erreur();
    module_ = PA_INVALID_INDEX;
    return 0;
}

std::int32_t PrisePulse::litFormat(FormatPrise& format) {
    if (!connexion_) return PA_ERR_BADSTATE;
    ConnexionPulse::Verrou verrou(*connexion_);
    const auto puits = RequetesPulse::puits(*connexion_, nomPuits_);
    if (!puits) return connexion_->erreur();
    format = {true, puits->flottant, puits->bits, puits->canaux, static_cast<double>(puits->frequence), true};
    return 0;
}

std::int32_t PrisePulse::ouvreLecture(FormatPrise& format) {
    if (!connexion_ || puits_ == PA_INVALID_INDEX) return PA_ERR_BADSTATE;
    std::optional<PuitsPulse> puits;
    {
        ConnexionPulse::Verrou verrou(*connexion_);
        puits = RequetesPulse::puits(*connexion_, nomPuits_);
        if (!puits) return connexion_->erreur();
    }
    enregistrement_ = std::make_unique<EnregistrementPulse>();
    return enregistrement_->ouvre(nomPuits_ + ".monitor", puits->frequence, fragment_, format);
}

std::int32_t PrisePulse::demarre(LecteurPrise& lecteur) {
    if (!enregistrement_ || !connexion_) return PA_ERR_BADSTATE;
    if (const auto statut = enregistrement_->demarre(lecteur); statut != 0) return statut;
    if (reveilleLePuits_) {
        ConnexionPulse::Verrou verrou(*connexion_);
        RequetesPulse::suspend(*connexion_, puits_, true);
        RequetesPulse::suspend(*connexion_, puits_, false);
    }
    return 0;
}

std::int32_t PrisePulse::saisis() {
    std::lock_guard operation(operations_);
    if (!connexion_ || puits_ == PA_INVALID_INDEX) return PA_ERR_BADSTATE;
    {
        ConnexionPulse::Verrou verrou(*connexion_);
        // Followed from before the listing: a stream opened meanwhile is not missed.
        suivi_ = true;
    }
    return prends();
}

bool PrisePulse::concerne(const FluxPulse& flux) const {
    return programmes_.contains(flux.programme) || (!flux.identite.empty() && identites_.contains(flux.identite));
}

std::int32_t PrisePulse::prends() {
    std::vector<std::uint32_t> aDeplacer;
    {
        ConnexionPulse::Verrou verrou(*connexion_);
        const auto tous = RequetesPulse::flux(*connexion_);
        const auto puits = RequetesPulse::puits(*connexion_);
        const auto cles = RequetesPulse::clesMemoire(*connexion_);
        if (!tous || !puits || !cles) return connexion_->erreur();
        const auto parDefaut = RequetesPulse::puitsParDefaut(*connexion_).value_or("");
        for (const auto& flux : *tous) {
            if (flux.client == client_ || deplacements_.contains(flux.index) || renvois_.contains(flux.index))
                continue;
            if (!concerne(flux)) {
                // Another program's stream already on the sink (moved there before the streams were followed,
                // or pulled there by PulseAudio's memory as the sink appeared) goes back like one that comes
                // later; one not on a sink yet is watched like a new one.
                if (flux.puits == puits_ || flux.puits == PA_INVALID_INDEX)
                    lis(connexion_->contexte(), lectures_.demande(flux.index, Auralin::HorlogeContinue::now(), true),
                        Lecture::autre);
                continue;
            }
            for (const auto& [index, cle] : *cles)
                if (index == flux.index && !cle.empty()) clesSuivies_.insert(cle);
            if (flux.puits == puits_ || saisis_.contains(flux.index) || liberes_.contains(flux.index))
                continue;
            saisis_[flux.index] = origine(flux.index, flux.puits, flux.identite, *puits, parDefaut);
            // Until it is moved, what the loop thread hears of it may be older than the move.
            deplacements_[flux.index] = {this, flux.index, flux.puits, flux.identite};
            aDeplacer.push_back(flux.index);
        }
        planifie(connexion_->contexte());
    }
    if (aDeplacer.empty()) return 0;
    const auto statut = ecrisCarte();
    ConnexionPulse::Verrou verrou(*connexion_);
    for (const auto flux : aDeplacer) {
        if (statut != 0 || !RequetesPulse::deplace(*connexion_, flux, puits_)) saisis_.erase(flux);
        deplacements_.erase(flux);
    }
    return statut;
}

std::int32_t PrisePulse::ecrisCarte() {
    CarteRestauration carte;
    {
        ConnexionPulse::Verrou verrou(*connexion_);
        for (const auto& [flux, origine] : saisis_) carte.flux.push_back(origine);
    }
    try {
        carte.ecris(CarteRestauration::chemin(etiquette_));
        return 0;
    } catch (const std::system_error& erreur) {
        return erreur.code().value();
    }
}

void PrisePulse::rends(std::uint32_t flux, const FluxRestaure& origine, const std::string& parDefaut) {
    const bool versOrigine = !origine.parDefaut && !origine.puits.empty();
    if (!(versOrigine && RequetesPulse::deplace(*connexion_, flux, origine.puits)))
        RequetesPulse::deplace(*connexion_, flux, parDefaut);
}

std::int32_t PrisePulse::cible(const std::vector<std::uint32_t>& programmes, std::vector<std::uint32_t>& tenus) {
    std::lock_guard operation(operations_);
    tenus.clear();
    if (!connexion_ || puits_ == PA_INVALID_INDEX) return PA_ERR_BADSTATE;
    {
        ConnexionPulse::Verrou verrou(*connexion_);
        const auto tousClients = RequetesPulse::clients(*connexion_);
        if (!tousClients) return connexion_->erreur();
        programmes_ = {programmes.begin(), programmes.end()};
        identites_.clear();
        std::set<std::uint32_t> presents;
        for (const auto& client : *tousClients)
            if (programmes_.contains(client.programme)) {
                identites_.insert(client.identite);
                presents.insert(client.programme);
            }
        identites_.erase("");
        for (const auto programme : programmes_)
            if (presents.contains(programme) || processusVivant(pidDe(programme))) tenus.push_back(programme);
        const auto parDefaut = RequetesPulse::puitsParDefaut(*connexion_).value_or("");
        const auto tous = RequetesPulse::flux(*connexion_).value_or(std::vector<FluxPulse>{});
        for (const auto& flux : tous) {
            const auto saisi = saisis_.find(flux.index);
            if (saisi == saisis_.end() || concerne(flux)) continue;
            // Forgotten before the move: while a request waits the loop runs, and the move's own event would
            // otherwise find the stream still noted and take it for one moved by someone else; an event from
            // before the move would find it on the sink and send it to the default output instead.
            const FluxRestaure origine = saisi->second;
            saisis_.erase(saisi);
            renvois_[flux.index] = {this, flux.index, {}, {}, {}, std::nullopt, false};
            rends(flux.index, origine, parDefaut);
            renvois_.erase(flux.index);
        }
    }
    const auto statut = suivi_ ? prends() : 0;
    return statut == 0 ? ecrisCarte() : statut;
}

void PrisePulse::detruis() noexcept {
    std::lock_guard operation(operations_);
    enregistrement_.reset();
    if (!connexion_) return;
    {
        ConnexionPulse::Verrou verrou(*connexion_);
        suivi_ = false;
        pa_context_set_subscribe_callback(connexion_->contexte(), nullptr, nullptr);
        memoire_.arrete();
        if (relecture_ != nullptr) connexion_->boucle().api()->time_free(relecture_);
        relecture_ = nullptr;
        relectureA_.reset();
        lectures_.vide();
        renvoyes_.clear();
        // The moves asked from the loop thread are answered first, so that every stream they brought is seen.
        const auto renvoiEnCours = [&] {
            return std::any_of(renvois_.begin(), renvois_.end(),
                               [](const auto& renvoi) { return !renvoi.second.repondu; });
        };
        while ((!deplacements_.empty() || renvoiEnCours()) && connexion_->pret())
            connexion_->attendsSignal();
        if (connexion_->pret()) {
            const auto parDefaut = RequetesPulse::puitsParDefaut(*connexion_).value_or("");
            // Every stream on our sink goes back, also one whose move was answered too late to be noted.
            for (const auto& flux : RequetesPulse::flux(*connexion_).value_or(std::vector<FluxPulse>{})) {
                if (flux.puits != puits_ || flux.client == client_) continue;
                const auto saisi = saisis_.find(flux.index);
                // A copy: the loop runs while the move waits, and may change what is noted.
                const FluxRestaure origine = saisi != saisis_.end() ? saisi->second : FluxRestaure{};
                rends(flux.index, origine, parDefaut);
            }
            if (!nomPuits_.empty()) MemoireFlux::oublie(*connexion_, nomPuits_);
            if (module_ != PA_INVALID_INDEX) retirePuits(*connexion_, module_, etiquette_);
        }
        saisis_.clear();
        sansPuits_.clear();
        clesSuivies_.clear();
    }
    // When the server is gone, the sink went with it; when it could not be unloaded, the next start's clean-up
    // still needs the map.
    CarteRestauration::efface(CarteRestauration::chemin(etiquette_));
    connexion_.reset();
    // No answer comes once the connection is gone.
    deplacements_.clear();
    renvois_.clear();
    module_ = PA_INVALID_INDEX;
    puits_ = PA_INVALID_INDEX;
}

void PrisePulse::surEvenement(pa_context* contexte, pa_subscription_event_type_t type, std::uint32_t index) {
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT || !suivi_) return;
    const auto genre = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (genre == PA_SUBSCRIPTION_EVENT_REMOVE) {
        saisis_.erase(index);
        liberes_.erase(index);
        sansPuits_.erase(index);
        lectures_.oublie(index);
        renvoyes_.erase(index);
        // A move still unanswered needs its note until the answer.
        if (const auto renvoi = renvois_.find(index); renvoi != renvois_.end()) {
            if (renvoi->second.repondu)
                renvois_.erase(renvoi);
            else
                renvoi->second.ferme = true;
        }
        planifie(contexte);
        return;
    }
    const bool nouveau = genre == PA_SUBSCRIPTION_EVENT_NEW;
    // What a new stream is and where it is made decides at once; so do the changes of the streams the capture
    // is dealing with. Any other stream's change can only be a move onto the sink.
    const bool pressant =
        nouveau || saisis_.contains(index) || sansPuits_.contains(index) || renvois_.contains(index);
    lis(contexte, lectures_.demande(index, Auralin::HorlogeContinue::now(), pressant),
        nouveau ? Lecture::nouveau : Lecture::autre);
    planifie(contexte);
}

void PrisePulse::lis(pa_context* contexte, const LecturesFlux::Lectures& lectures, Lecture lecture) {
    const auto rappel = lecture == Lecture::nouveau ? &RelaisPrisePulse::flux<Lecture::nouveau>
                                                    : &RelaisPrisePulse::flux<Lecture::autre>;
    for (const auto flux : lectures.flux) {
        if (auto* operation = pa_context_get_sink_input_info(contexte, flux, rappel, this))
            pa_operation_unref(operation);
        else
            lectures_.oublie(flux);
    }
    if (!lectures.liste) return;
    if (auto* operation = pa_context_get_sink_input_info_list(contexte, &RelaisPrisePulse::liste, this))
        pa_operation_unref(operation);
    else
        lectures_.listeLue();
}

void PrisePulse::surFinListe() {
    if (!suivi_) return;
    lectures_.listeLue();
    planifie(connexion_->contexte());
}

void PrisePulse::planifie(pa_context* contexte) {
    const auto prochaine = lectures_.prochaine();
    if (prochaine == relectureA_) return;
    relectureA_ = prochaine;
    if (!prochaine) {
        if (relecture_ != nullptr) pa_context_rttime_restart(contexte, relecture_, PA_USEC_INVALID);
        return;
    }
    const auto dans = std::max(Auralin::Duree::zero(), *prochaine - Auralin::HorlogeContinue::now());
    const auto quand =
        pa_rtclock_now() + static_cast<pa_usec_t>(std::chrono::ceil<std::chrono::microseconds>(dans).count());
    if (relecture_ == nullptr)
        relecture_ = pa_context_rttime_new(contexte, quand, &RelaisPrisePulse::relecture, this);
    else
        pa_context_rttime_restart(contexte, relecture_, quand);
    if (relecture_ == nullptr) relectureA_.reset();
}

void PrisePulse::surRelecture() {
    relectureA_.reset();
    if (!suivi_) return;
    auto* contexte = connexion_->contexte();
    lis(contexte, lectures_.dues(Auralin::HorlogeContinue::now()), Lecture::autre);
    planifie(contexte);
}

void PrisePulse::surFlux(pa_context* contexte, const pa_sink_input_info& info, Lecture lecture) {
    if (!suivi_) return;
    const auto maintenant = Auralin::HorlogeContinue::now();
    lectures_.lu(info.index, maintenant, {info.sink, info.corked != 0});
    planifie(contexte);
    if (info.client == client_) return;
    auto renvoi = renvois_.find(info.index);
    // Sent back, and still on the sink well after the move was answered: the move did not hold.
    if (renvoi != renvois_.end() && renvoi->second.repondu && info.sink == puits_ &&
        maintenant - *renvoi->second.repondu >= renvoiTenu) {
        renvois_.erase(renvoi);
        renvoi = renvois_.end();
    }
    if (deplacements_.contains(info.index)) return;
    if (renvoi != renvois_.end()) {
        // PipeWire answers a move before it makes it: until the stream shows on another sink, what is heard
        // of it may be from before the move.
        if (renvoi->second.repondu && info.sink != PA_INVALID_INDEX && info.sink != puits_)
            renvois_.erase(renvoi);
        return;
    }
    const auto flux = RequetesPulse::fluxDe(info);
    if (saisis_.contains(flux.index)) {
        // Moved elsewhere by someone else (PipeWire shows no sink while it moves one).
        if (flux.puits != PA_INVALID_INDEX && flux.puits != puits_) {
            saisis_.erase(flux.index);
            liberes_.insert(flux.index);
        }
        return;
    }
    if (!concerne(flux)) {
        if (flux.puits == puits_) renvoie(contexte, info, flux);
        return;
    }
    if (const auto cle = RequetesPulse::cleMemoireDe(info); !cle.empty()) clesSuivies_.insert(cle);
    if (lecture != Lecture::nouveau && !sansPuits_.contains(flux.index)) return;
    sansPuits_.erase(flux.index);
    if (flux.puits == puits_ || liberes_.contains(flux.index)) return;
    // PipeWire announces a stream before it links it to a sink: a move then could be undone by that link, so it
    // waits for the stream's first sink.
    if (flux.puits == PA_INVALID_INDEX) {
        sansPuits_.insert(flux.index);
        return;
    }
    auto& deplacement = deplacements_[flux.index];
    deplacement = {this, flux.index, flux.puits, flux.identite};
    if (auto* operation = pa_context_move_sink_input_by_index(contexte, flux.index, puits_,
                                                             &RelaisPrisePulse::deplacement, &deplacement))
        pa_operation_unref(operation);
    else
        deplacements_.erase(flux.index);
}

void PrisePulse::surDeplacement(std::uint32_t flux, bool reussi) {
    const auto deplacement = deplacements_.extract(flux);
    // `detruis` waits for the last answer.
    if (!suivi_) connexion_->signale();
    if (!reussi || !suivi_) return;
    const auto puits = deplacement.mapped().origine;
    // Back to the default output until the worker names the sink it came from.
    saisis_[flux] = {flux, "", true, deplacement.mapped().identite};
    asio::post(travailleurPulse(), [faible = weak_from_this(), flux, puits] {
        if (const auto prise = faible.lock()) prise->noteOrigine(flux, puits);
    });
}

void PrisePulse::renvoie(pa_context* contexte, const pa_sink_input_info& info, const FluxPulse& flux) {
    auto& renvoi = renvois_[flux.index];
    renvoi = {this,
              flux.index,
              flux.identite,
              RequetesPulse::cleMemoireDe(info),
              MemoireFlux::identiteDe(info.proplist),
              std::nullopt,
              false};
    if (auto* operation = pa_context_move_sink_input_by_name(contexte, flux.index, "@DEFAULT_SINK@",
                                                             &RelaisPrisePulse::renvoi, &renvoi))
        pa_operation_unref(operation);
    else
        renvois_.erase(flux.index);
}

void PrisePulse::surRenvoi(std::uint32_t flux, bool reussi) {
    const auto renvoi = renvois_.find(flux);
    // `detruis` waits for the last answer.
    if (!suivi_) connexion_->signale();
    if (renvoi == renvois_.end()) return;
    auto& fait = renvoi->second;
    fait.repondu = Auralin::HorlogeContinue::now();
    if (reussi && suivi_) {
        // Our move rewrote the memory of the stream's kind: a captured app of the same kind would start its
        // next stream on the computer.
        if (clesSuivies_.contains(fait.cleMemoire))
            memoire_.pointe(connexion_->contexte(), fait.identite, puits_);
        if (!renvoyes_.contains(flux) && surRenvoi_) surRenvoi_(fait.qui);
        // PipeWire makes the move later and may say nothing of it, and may link the stream back to our sink
        // just after: it is watched for a while from this answer on.
        if (!fait.ferme) {
            renvoyes_.insert(flux);
            lectures_.guetteEntier(flux, *fait.repondu);
            planifie(connexion_->contexte());
        }
    }
    if (!reussi || fait.ferme) renvois_.erase(renvoi);
}

void PrisePulse::noteOrigine(std::uint32_t flux, std::uint32_t puits) {
    std::lock_guard operation(operations_);
    if (!connexion_) return;
    {
        ConnexionPulse::Verrou verrou(*connexion_);
        // Asked before the stream's note is looked up: the loop runs while a request waits, and the stream
        // may close meanwhile and its note go with it.
        const auto tous = RequetesPulse::puits(*connexion_).value_or(std::vector<PuitsPulse>{});
        const auto parDefaut = RequetesPulse::puitsParDefaut(*connexion_).value_or("");
        const auto saisi = saisis_.find(flux);
        if (!suivi_ || saisi == saisis_.end()) return;
        saisi->second = origine(flux, puits, saisi->second.identite, tous, parDefaut);
    }
    // When the map cannot be written, the one saved before still names the program: after a crash the stream
    // would go to the default output.
    ecrisCarte();
}

} // namespace AuralinPlateforme
