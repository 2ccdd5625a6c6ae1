#pragma once
// The pacing stage of the group: turns input frames into timed AudioBlocs, one stream per encoding in use,
// and releases each block at its send instant on the group's clock (its play instant less the latency) to a
// delivery function. It never sends anything itself.
//
// One pump per run of the engine's pump task, owned by the engine and used only from the engine's strand:
// no lock. Producers may be added or removed while a drain waits; the drain goes on over the blocks it took.
// Loading never throws and, once the waiting list has grown to its working size, never allocates: the list
// is emptied, not freed, and a block is copied into the storage of a slot already there.

#include "airplay/Audio/AudioBloc.hpp"
#include "airplay/Audio/AudioEncodage.hpp"
#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "airplay/Audio/ResultatAudio.hpp"
#include "airplay/Horloge/HorlogeCommune.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace AuralinAirPlay {

class GroupePompe {
public:
    // A block handed over later than this after its send instant is counted late.
    static constexpr Auralin::Duree retardNotable = std::chrono::milliseconds(20);

    using LivraisonParEncodage = std::function<void(AudioEncodage, const AudioBloc&)>;
    using Livraison = std::function<void(const AudioBloc&)>;

    // `producteur` is the main producer, of the engine's own encoding; it is never removed. `fabrique` makes
    // the others.
    GroupePompe(std::shared_ptr<const HorlogeCommune> horloge, std::unique_ptr<AudioProducteurBlocs> producteur,
                AudioProducteurBlocs::Fabrique fabrique = AudioProducteurBlocs::cree);

    const HorlogeCommune& horloge() const noexcept { return *horloge_; }
    const AudioProducteurBlocs& producteur() const noexcept { return *producteur_; }
    // The main producer's encoding first, then the others' in the order they were added.
    std::vector<AudioEncodage> encodages() const;

    // A producer for an encoding not produced yet, whose first block carries the main producer's next
    // timestamp. Fails, adding nothing, when the producer cannot be built.
    void ajouteProducteur(AudioEncodage encodage);
    // Removes the further producer of that encoding; never the main one. Its waiting blocks stay.
    void retireProducteur(AudioEncodage encodage) noexcept;

    // Drops the waiting blocks and restarts every producer on the timestamp to send at now + `marge`, so that
    // all encodings carry the same timestamps from here on. The counters are not touched.
    void cale(Auralin::Duree marge = std::chrono::milliseconds(20)) noexcept;

    // Feed every producer, the main one first, with the same `images` interleaved input frames, with
    // silence, or with the end of the stream (the last partial block padded with silence). A producer's
    // failure is given back at once: that producer has emptied itself, the later ones are not fed this
    // time, and the blocks made earlier in the call stay waiting. The producers not fed start again on the
    // main producer's next timestamp, so that every encoding keeps one timestamp for the same audio.
    [[nodiscard]] EchecAudio charge(const float* source, std::int64_t images) noexcept;
    [[nodiscard]] EchecAudio chargeSilence(std::int64_t images) noexcept;
    [[nodiscard]] EchecAudio chargeFin() noexcept;

    // Releases every waiting block, in timestamp order (wrap-aware; production order among equals), each at
    // its send instant exactly, on the caller's executor. A block already more than `retardNotable` late is
    // counted. Every block is delivered exactly once, also when the caller is cancelled: the waits then end
    // at once. The delivery function is called synchronously and must not wait.
    asio::awaitable<void> ecouleParEncodage(LivraisonParEncodage livraison);
    // The same, the encoding left out.
    asio::awaitable<void> ecoule(Livraison livraison);

    // Since the pump was made; they only grow.
    std::int64_t blocsRemis() const noexcept { return blocsRemis_; }
    std::int64_t blocsEnRetard() const noexcept { return blocsEnRetard_; }
    // The largest lateness among the blocks counted late; zero until one is.
    Auralin::Duree retardMax() const noexcept { return retardMax_; }

private:
    struct EnAttente {
        AudioEncodage encodage;
        AudioBloc bloc;
        // Its timestamp's signed distance from the first waiting block's, for sorting across the wrap.
        std::int32_t cle = 0;
    };

    // Calls `operation(producteur, recepteur)` on every producer in order, until one fails.
    template <typename Operation> EchecAudio nourrit(Operation operation) noexcept;
    void metEnAttente(AudioEncodage encodage, const AudioBloc& bloc);
    void trie() noexcept;
    Auralin::Minuterie& minuterie(const asio::any_io_executor& executeur);

    std::shared_ptr<const HorlogeCommune> horloge_;
    std::unique_ptr<AudioProducteurBlocs> producteur_;
    AudioProducteurBlocs::Fabrique fabrique_;
    std::vector<std::unique_ptr<AudioProducteurBlocs>> autres_;
    // The first `attente_` slots wait; the others keep their storage for the next blocks.
    std::vector<EnAttente> enAttente_;
    std::size_t attente_ = 0;
    // The timer of the waits for send instants, made at the first one and kept: one per pump, not per block.
    std::optional<Auralin::Minuterie> minuterie_;
    std::int64_t blocsRemis_ = 0;
    std::int64_t blocsEnRetard_ = 0;
    Auralin::Duree retardMax_{};
};

} // namespace AuralinAirPlay
