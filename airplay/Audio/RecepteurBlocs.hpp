#pragma once
// What receives the blocks a producer makes: a reference to the caller's callable, called synchronously and
// never kept, so that handing blocks over allocates nothing. The callable returns the failure that must end
// the production, or nothing (a callable returning void never fails). It must not throw.

#include "airplay/Audio/AudioBloc.hpp"
#include "airplay/Audio/ResultatAudio.hpp"

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>

namespace AuralinAirPlay {

class RecepteurBlocs {
public:
    template <typename F>
        requires(!std::same_as<std::remove_cvref_t<F>, RecepteurBlocs> &&
                 (std::is_invocable_r_v<EchecAudio, F&, const AudioBloc&> ||
                  std::is_invocable_r_v<void, F&, const AudioBloc&>))
    RecepteurBlocs(F&& recepteur) noexcept // NOLINT: converting, as a lambda is passed
        : objet_(const_cast<void*>(static_cast<const void*>(std::addressof(recepteur)))),
          appel_([](void* objet, const AudioBloc& bloc) noexcept -> EchecAudio {
              auto& f = *static_cast<std::remove_reference_t<F>*>(objet);
              if constexpr (std::is_void_v<std::invoke_result_t<decltype(f), const AudioBloc&>>) {
                  std::invoke(f, bloc);
                  return std::nullopt;
              } else {
                  return std::invoke(f, bloc);
              }
          }) {}

    EchecAudio operator()(const AudioBloc& bloc) const noexcept { return appel_(objet_, bloc); }

private:
    void* objet_;
    EchecAudio (*appel_)(void*, const AudioBloc&) noexcept;
};

} // namespace AuralinAirPlay
