#pragma once
// The fake speaker's own reading of RTSP requests, written apart from the library's reader so that a fault in
// one is not hidden by the same fault in the other. It is as strict as an AirPlay 1 receiver: a start line of
// exactly three words separated by single spaces whose protocol is one it accepts (shairport-sync takes only
// "RTSP/1.0"), every line ended by CR LF, every header "Name: value", a body of exactly Content-Length bytes
// (decimal digits) and none without it. Anything else is refused, and the receiver drops the connection.

#include "tests/airplay/Raop/RequeteRecue.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace AuralinAirPlay::Tests {

class AnalyseurRequetes {
public:
    explicit AnalyseurRequetes(std::set<std::string> protocoles) : protocoles_(std::move(protocoles)) {}

    void ajoute(const char* octets, std::size_t taille) { tampon_.append(octets, taille); }

    // The next whole request, its bytes consumed; none while it is incomplete. Throws std::runtime_error
    // with the reason for a request the receiver refuses.
    std::optional<RequeteRecue> suivante() {
        const auto finTete = tampon_.find("\r\n\r\n");
        if (finTete == std::string::npos) {
            if (tampon_.size() > tailleTeteMax) throw std::runtime_error("en-tête trop long");
            return std::nullopt;
        }
        RequeteRecue requete;
        std::string_view tete(tampon_.data(), finTete + 2);
        lisLigneDepart(ligneSuivante(tete), requete);
        while (!tete.empty())
            requete.entetes.push_back(enteteDe(ligneSuivante(tete)));
        const std::size_t longueur = longueurCorps(requete);
        const std::size_t debutCorps = finTete + 4;
        if (tampon_.size() - debutCorps < longueur) return std::nullopt;
        requete.corps.assign(tampon_.begin() + static_cast<std::ptrdiff_t>(debutCorps),
                             tampon_.begin() + static_cast<std::ptrdiff_t>(debutCorps + longueur));
        tampon_.erase(0, debutCorps + longueur);
        return requete;
    }

private:
    static constexpr std::size_t tailleTeteMax = 64 * 1024;

    // The line up to its CR LF, which `tete` loses; a lone CR or LF inside is refused.
    static std::string_view ligneSuivante(std::string_view& tete) {
        const auto fin = tete.find("\r\n");
        const std::string_view ligne = tete.substr(0, fin);
        if (ligne.find_first_of("\r\n") != std::string_view::npos)
            throw std::runtime_error("fin de ligne sans CR LF : " + std::string(ligne));
        tete.remove_prefix(fin + 2);
        return ligne;
    }

    void lisLigneDepart(std::string_view ligne, RequeteRecue& requete) const {
        const auto premier = ligne.find(' ');
        const auto second = premier == std::string_view::npos ? premier : ligne.find(' ', premier + 1);
        if (second == std::string_view::npos || premier == 0 || second == premier + 1 ||
            ligne.find(' ', second + 1) != std::string_view::npos)
            throw std::runtime_error("ligne de départ illisible : " + std::string(ligne));
        requete.methode = ligne.substr(0, premier);
        requete.url = ligne.substr(premier + 1, second - premier - 1);
        requete.protocole = ligne.substr(second + 1);
        if (!protocoles_.contains(requete.protocole))
            throw std::runtime_error("protocole refusé : " + std::string(ligne));
    }

    static std::pair<std::string, std::string> enteteDe(std::string_view ligne) {
        const auto separateur = ligne.find(": ");
        if (separateur == std::string_view::npos || separateur == 0)
            throw std::runtime_error("en-tête illisible : " + std::string(ligne));
        return {std::string(ligne.substr(0, separateur)), std::string(ligne.substr(separateur + 2))};
    }

    static std::size_t longueurCorps(const RequeteRecue& requete) {
        const auto texte = requete.entete("Content-Length");
        if (!texte) return 0;
        if (texte->empty() || texte->size() > 8 || texte->find_first_not_of("0123456789") != std::string::npos)
            throw std::runtime_error("Content-Length illisible : " + *texte);
        return std::stoul(*texte);
    }

    std::set<std::string> protocoles_;
    std::string tampon_;
};

} // namespace AuralinAirPlay::Tests
