#pragma once
// The Bonjour layer as a test scripts it, for discovery on virtual time: it hands the test the browsers'
// receivers, answers resolutions and /info reads as told, and notes when each was asked.

#include "airplay/Decouverte/DecouverteInfo.hpp"
#include "airplay/Decouverte/DecouverteServices.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Sommeil.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AuralinTests {

struct FauxBonjour {
    // Browsing ends with the handle.
    struct Navigateur {
        Navigateur(FauxBonjour& faux, std::string type) : faux(faux), type(std::move(type)) {}
        ~Navigateur() { faux.recepteurs.erase(type); }
        FauxBonjour& faux;
        std::string type;
    };

    std::map<std::string, AuralinPlateforme::NavigateurBonjour::Recepteur> recepteurs;
    // By service name; a name missing here never resolves.
    std::map<std::string, AuralinAirPlay::AdresseEnceinte> adresses;
    // By service name; a name missing here answers /info.
    std::map<std::string, AuralinAirPlay::DecouverteLecture> lectures;
    // By service name: how long its /info read takes; at once when missing.
    std::map<std::string, Auralin::Duree> dureesLecture;
    std::map<std::string, std::vector<Auralin::Instant>> resolutions;
    std::map<std::string, std::vector<Auralin::Instant>> lecturesDemandees;

    AuralinAirPlay::DecouverteServices services() {
        return {
            .navigue =
                [this](std::string type, AuralinPlateforme::NavigateurBonjour::Recepteur recepteur) {
                    recepteurs.insert_or_assign(type, std::move(recepteur));
                    return std::shared_ptr<void>(std::make_shared<Navigateur>(*this, type));
                },
            .resous = [this](AuralinPlateforme::PointBonjour point, Auralin::Duree delai)
                -> asio::awaitable<std::optional<AuralinAirPlay::AdresseEnceinte>> {
                resolutions[point.nom].push_back(Auralin::HorlogeContinue::now());
                const auto adresse = adresses.find(point.nom);
                if (adresse != adresses.end()) co_return adresse->second;
                co_await Auralin::dors(delai);
                co_return std::nullopt;
            },
            .litInfo = [this](AuralinAirPlay::AdresseEnceinte, std::string nom,
                              Auralin::Duree) -> asio::awaitable<AuralinAirPlay::DecouverteLecture> {
                lecturesDemandees[nom].push_back(Auralin::HorlogeContinue::now());
                if (const auto duree = dureesLecture.find(nom); duree != dureesLecture.end())
                    co_await Auralin::dors(duree->second);
                const auto lecture = lectures.find(nom);
                if (lecture != lectures.end()) co_return lecture->second;
                AuralinAirPlay::DecouverteInfo info;
                info.tailleCorps = 42;
                co_return AuralinAirPlay::DecouverteLecture::lue(info);
            },
        };
    }

    void annonce(const std::string& type, std::vector<AuralinPlateforme::ServiceBonjour> services) {
        using AuralinPlateforme::EvenementBonjour;
        recepteurs.at(type)(EvenementBonjour{EvenementBonjour::Resultats{std::move(services)}});
    }
};

// The TXT item of an AirPlay announcement that shows AirPlay 2: its device is offered without waiting for its
// AirPlay 1 announcement.
inline const std::pair<std::string, std::string> featuresAirPlay2{"features", "0x405FCA00,0x1C340"};

// An announcement on port 7000.
inline AuralinPlateforme::ServiceBonjour service(std::string nom, AuralinPlateforme::EntreesTXT txt,
                                                 std::string type = "_airplay._tcp") {
    return AuralinPlateforme::ServiceBonjour{
        {std::move(nom), std::move(type), "local"}, 7000, std::move(txt)};
}

} // namespace AuralinTests
