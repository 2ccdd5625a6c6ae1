#pragma once
// How much faster or slower than the timeline the pump reads its input while it follows the input's pace: the
// `ecart` of the ratio of input frames to output frames from 1, set by a control loop on the input's lead.
//
// Each second the lead measured (its least value, less the wanted one) is smoothed and turns into a wanted
// ecart in proportion, bounded to ±0.1 % (1.7 cents); the ecart applied moves towards it at 200 ppm a second
// at most, block by block, so that the pitch never steps. A lead short by a graph cycle of PipeWire (43 ms)
// is made up in under a minute; a steady drift (a sound card against the system's clock) leaves the lead that
// far from the wanted one that the ecart matches it (1.3 ms for 200 ppm), for as long as it lasts. Once the
// wanted ecart has stayed near 0 for ten seconds, the following ends: the ecart goes back to 0 and, once the
// resampler's point stands on a frame again, the input goes out bit for bit.
//
// Each following is logged when it starts and when it ends, with how long it lasted, the largest ecart and
// the frames it added or removed. Used from the engine's strand only.

#include "fondation/HorlogeContinue.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace AuralinAirPlay {

class GroupeSuiviAllure {
public:
    // Never further from the input's pace than 0.1 % (1.7 cents).
    static constexpr double ecartMax = 0.001;
    // Per second of lead missing or in excess, the ecart wanted.
    static constexpr double gain = 0.15;
    // How fast the ecart applied may move, per second.
    static constexpr double pente = 200e-6;
    // How small the wanted ecart must stay, on average over `mesuresFin` seconds, for the following to end.
    static constexpr double ecartFin = 50e-6;
    static constexpr std::size_t mesuresFin = 10;

    explicit GroupeSuiviAllure(double frequence) noexcept : frequence_(frequence) {}

    bool enCours() const noexcept { return debut_.has_value(); }
    // The ecart for the next block: above 0, the input is read faster than the timeline.
    double ecart() const noexcept { return ecart_; }

    // Starts following, the lead being `erreur` seconds above the wanted one (below it when negative);
    // `constat` says what was seen, for the log.
    void commence(double erreur, const std::string& constat);
    // One second's measure while following.
    void mesure(double erreur) noexcept;
    // After a block of `images` output frames, for which the point went `consommees` input frames further,
    // and stands on a frame (`aligne`) or not: the ecart moves on. True when the following ended with this
    // block.
    bool avance(std::int64_t images, std::int64_t consommees, bool aligne);
    // The timeline is set again: the following ends at once.
    void interromps();

private:
    void termine(const std::string& comment);

    double frequence_;
    std::optional<Auralin::Instant> debut_;
    double erreurLissee_ = 0;
    double voulu_ = 0;
    double ecart_ = 0;
    // Of the largest magnitude, with its sign.
    double ecartExtreme_ = 0;
    // Output frames less input frames gone by since the start.
    std::int64_t difference_ = 0;
    std::array<double, mesuresFin> derniersVoulus_{};
    std::size_t mesures_ = 0;
    bool finDemandee_ = false;
};

} // namespace AuralinAirPlay
