#pragma once
// The end of each speaker's volume refusal: the keys skip a speaker for ten seconds after its latest
// refusal. A new refusal of the same speaker starts its ten seconds again, so the end comes once, ten
// seconds after the last one.

#include "airplay/Contrat/IdentifiantEnceinte.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace Auralin {

class RetentesVolume {
public:
    static constexpr Duree delaiRetenteVolume = std::chrono::seconds(10);

    // `surFin` runs on `principal` when a speaker's ten seconds are over.
    RetentesVolume(asio::any_io_executor principal,
                   std::function<void(const AuralinAirPlay::IdentifiantEnceinte&)> surFin);
    // Cancels every pending end: none is called after.
    ~RetentesVolume();
    RetentesVolume(const RetentesVolume&) = delete;
    RetentesVolume& operator=(const RetentesVolume&) = delete;

    // On the main executor: the speaker refused a volume now.
    void note(const AuralinAirPlay::IdentifiantEnceinte& id);

private:
    struct Retente {
        // Tells a newer refusal's task from an older one whose cancellation has not reached it yet.
        std::uint64_t numero;
        Tache<> tache;
    };
    struct Partage {
        std::function<void(const AuralinAirPlay::IdentifiantEnceinte&)> surFin;
        std::unordered_map<AuralinAirPlay::IdentifiantEnceinte, Retente> retentes;
        std::uint64_t dernier = 0;
    };

    asio::any_io_executor principal_;
    std::shared_ptr<Partage> partage_;
};

} // namespace Auralin
