#pragma once
// The one error type of the sender library. Each failure has a fixed French sentence for people
// (description), a stable code for logs and statistics, and an optional technical detail.
// Library operations that fail throw exactly one ErreurAirPlay and nothing else.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace AuralinAirPlay {

// Why a speaker cannot be used at all. Raw values are the case names.
enum class RaisonNonPriseEnCharge : std::uint8_t {
    accesRestreintMaison,
    accesUtilisateurCourant,
    chiffrementRSA,
    chiffrementFairPlayOuMFi,
    airPlay1Seul,
    appairageFairPlayOuMFi,
};
std::string_view valeurBrute(RaisonNonPriseEnCharge raison) noexcept;
std::optional<RaisonNonPriseEnCharge> raisonDepuisValeurBrute(std::string_view texte) noexcept;
// The clause that nonPrisEnCharge puts into its sentence.
std::string_view description(RaisonNonPriseEnCharge raison) noexcept;

class ErreurAirPlay final : public std::exception {
public:
    // Declaration order matters: hashing feeds the position.
    enum class Cas : std::uint8_t {
        introuvable,
        connexionRefusee,
        connexionPerdue,
        delaiDepasse,
        occupee,
        appairageRefuse,
        codeRequis,
        motDePasseRequis,
        accesRefuse,
        erreurInterne,
        reponseInattendue,
        messageIllisible,
        chiffrement,
        nonPrisEnCharge,
        volumeIllisible,
        volumeNonApplique,
        reseauLocalRefuse,
        pareFeu,
        sessionPerdue,
        audio,
        etatInvalide,
        annulee,
        reseau, // last: the table of names and sentences is checked against it
    };

    // Why a playing session was lost. Raw values are the case names.
    enum class CausePerte : std::uint8_t { fermeeParEnceinte, sansReponse, coupureReseau };
    static CausePerte causePerte(const ErreurAirPlay& echec, bool fermeeParLEnceinte) noexcept;
    static std::string_view valeurBrute(CausePerte cause) noexcept;
    static std::optional<CausePerte> causeDepuisValeurBrute(std::string_view texte) noexcept;

    // Cases without payload.
    static ErreurAirPlay introuvable() { return ErreurAirPlay(Cas::introuvable); }
    static ErreurAirPlay connexionRefusee() { return ErreurAirPlay(Cas::connexionRefusee); }
    static ErreurAirPlay connexionPerdue() { return ErreurAirPlay(Cas::connexionPerdue); }
    static ErreurAirPlay delaiDepasse() { return ErreurAirPlay(Cas::delaiDepasse); }
    static ErreurAirPlay occupee() { return ErreurAirPlay(Cas::occupee); }
    static ErreurAirPlay appairageRefuse() { return ErreurAirPlay(Cas::appairageRefuse); }
    static ErreurAirPlay codeRequis() { return ErreurAirPlay(Cas::codeRequis); }
    static ErreurAirPlay motDePasseRequis() { return ErreurAirPlay(Cas::motDePasseRequis); }
    static ErreurAirPlay accesRefuse() { return ErreurAirPlay(Cas::accesRefuse); }
    static ErreurAirPlay volumeIllisible() { return ErreurAirPlay(Cas::volumeIllisible); }
    static ErreurAirPlay volumeNonApplique() { return ErreurAirPlay(Cas::volumeNonApplique); }
    static ErreurAirPlay reseauLocalRefuse() { return ErreurAirPlay(Cas::reseauLocalRefuse); }
    static ErreurAirPlay pareFeu() { return ErreurAirPlay(Cas::pareFeu); }
    static ErreurAirPlay annulee() { return ErreurAirPlay(Cas::annulee); }

    // Cases with a payload.
    static ErreurAirPlay erreurInterne(std::string methode);
    static ErreurAirPlay reponseInattendue(int statut, std::string methode);
    static ErreurAirPlay messageIllisible(std::string quoi);
    static ErreurAirPlay chiffrement(std::string quoi);
    static ErreurAirPlay nonPrisEnCharge(RaisonNonPriseEnCharge raison);
    static ErreurAirPlay sessionPerdue(CausePerte cause);
    static ErreurAirPlay audio(std::string quoi);
    static ErreurAirPlay etatInvalide(std::string quoi);
    static ErreurAirPlay reseau(std::string quoi);

    // The error of an RTSP status that was not a success: 401, 403, 453 and 500 have their own case.
    static ErreurAirPlay depuisStatut(int statut, std::string_view methode);

    Cas cas() const noexcept { return cas_; }
    // The text payload (the method for erreurInterne and reponseInattendue); empty for other cases.
    const std::string& texte() const noexcept { return texte_; }
    int statut() const noexcept { return statut_; }
    RaisonNonPriseEnCharge raison() const noexcept { return raison_; }
    CausePerte cause() const noexcept { return cause_; }

    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }
    std::string code() const;
    std::optional<std::string> detailTechnique() const;
    // What a log line names the error by: its technical detail, or its sentence when it has none.
    std::string detailOuDescription() const { return detailTechnique().value_or(description_); }
    // The two failures after which a firewall may be the real cause.
    bool evoquePareFeu() const noexcept { return cas_ == Cas::erreurInterne || cas_ == Cas::delaiDepasse; }

    friend bool operator==(const ErreurAirPlay& a, const ErreurAirPlay& b) noexcept {
        return a.cas_ == b.cas_ && a.statut_ == b.statut_ && a.texte_ == b.texte_ && a.raison_ == b.raison_ &&
               a.cause_ == b.cause_;
    }
    std::size_t hache() const noexcept;

private:
    explicit ErreurAirPlay(Cas cas, std::string texte = {}, int statut = 0,
                           RaisonNonPriseEnCharge raison = {}, CausePerte cause = {});

    Cas cas_;
    std::string texte_;
    int statut_;
    RaisonNonPriseEnCharge raison_;
    CausePerte cause_;
    std::string description_;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::ErreurAirPlay> {
    std::size_t operator()(const AuralinAirPlay::ErreurAirPlay& e) const noexcept { return e.hache(); }
};
