#pragma once
// Before a discovered device can be offered, its announced service is resolved to an IPv4 address and port,
// and its device information is read with "GET /info". Both operations report their failures as values,
// never as exceptions.

#include "airplay/Contrat/AdresseEnceinte.hpp"
#include "airplay/Decouverte/DecouverteLecture.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "plateforme/ServiceBonjour.hpp"

#include <asio/awaitable.hpp>

#include <optional>
#include <string>

namespace AuralinAirPlay::DecouverteResolution {

// The IPv4 address and port of the service's host; none when it does not resolve within `delai`, resolves
// to something else than IPv4, or the caller is cancelled. Nothing is left open afterwards.
asio::awaitable<std::optional<AdresseEnceinte>> resous(AuralinPlateforme::PointBonjour point, Auralin::Duree delai);

// Reads the device information at `adresse` over RTSP, each step (connection, exchange) bounded by `delai`.
// `nom` only names the device in the log line of a failed read.
asio::awaitable<DecouverteLecture> litInfo(AdresseEnceinte adresse, std::string nom, Auralin::Duree delai);

} // namespace AuralinAirPlay::DecouverteResolution
