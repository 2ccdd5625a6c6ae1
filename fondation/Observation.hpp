#pragma once
// Observation of an object's fields, for the application state and the views built on it.
//
//     class Etat {
//         RegistreObservation registre_;
//     public:
//         Observable<bool> pret{registre_, false};
//     };
//
//     auto suivi = suivre([&] { return etat.pret(); },          // what the view reads
//                         [&] { planifieRelecture(); });         // called once, at the first change of it
//
// A field notifies only when its value changes (`regle` compares with ==); an in-place change through
// `modifie` always notifies, as a collection entry changed in place cannot be compared cheaply. `suivre` fires
// once: the caller re-arms it (usually by posting a fresh `suivre` onto the main executor). Dropping the
// returned `Suivi` (or destroying the observed object) ends the observation: no call comes after that.
//
// Everything runs on the main executor: no locks, no threads. The change callback runs synchronously inside
// the change, before the new value is visible to later statements of the changer: it should only schedule work.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Auralin {

class RegistreObservation;

namespace Detail {

// One pending observation: the fields it read and the callback it fires once.
struct Observateur {
    std::function<void()> surChangement;
    std::vector<std::pair<const RegistreObservation*, const void*>> champs;
    bool actif = true;

    bool lit(const RegistreObservation* registre, const void* champ) const {
        return std::find(champs.begin(), champs.end(), std::pair{registre, champ}) != champs.end();
    }
};

// The observation being recorded on this thread, if any.
inline thread_local std::shared_ptr<Observateur> enregistrement;

} // namespace Detail

// One per observed object: the observers of its fields.
class RegistreObservation {
public:
    RegistreObservation() = default;
    RegistreObservation(const RegistreObservation&) = delete;
    RegistreObservation& operator=(const RegistreObservation&) = delete;

    // A field was read: the observation being recorded now depends on it.
    void lu(const void* champ) const {
        const auto& observateur = Detail::enregistrement;
        if (!observateur || observateur->lit(this, champ)) return;
        observateur->champs.emplace_back(this, champ);
        if (inscrits_.size() >= seuilNettoyage_) nettoie();
        inscrits_.push_back(observateur);
    }

    // The observations registered here, those over or dropped and not yet cleaned up included: it stays
    // within twice the live ones (and a few), however often a view re-arms.
    std::size_t inscriptions() const noexcept { return inscrits_.size(); }

    // A field changed: every live observation that read it fires, once.
    void change(const void* champ) {
        auto inscrits = std::move(inscrits_);
        inscrits_.clear();
        std::vector<std::shared_ptr<Detail::Observateur>> aPrevenir;
        for (auto& faible : inscrits) {
            auto observateur = faible.lock();
            if (!observateur || !observateur->actif) continue;
            if (observateur->lit(this, champ)) {
                observateur->actif = false;
                aPrevenir.push_back(std::move(observateur));
            } else {
                inscrits_.push_back(std::move(faible));
            }
        }
        for (auto& observateur : aPrevenir) observateur->surChangement();
    }

private:
    // An observation that read fields of several objects stays registered with the others once one of them
    // fired it, or once its caller dropped it: a view that re-arms at every change of one object would pile
    // them up in an object that never changes. They are swept whenever the list has doubled since the last
    // sweep.
    void nettoie() const {
        std::erase_if(inscrits_, [](const std::weak_ptr<Detail::Observateur>& faible) {
            const auto observateur = faible.lock();
            return !observateur || !observateur->actif;
        });
        seuilNettoyage_ = std::max<std::size_t>(8, 2 * inscrits_.size());
    }

    mutable std::vector<std::weak_ptr<Detail::Observateur>> inscrits_;
    mutable std::size_t seuilNettoyage_ = 8;
};

// A field of an observed object.
template <class T>
class Observable {
public:
    explicit Observable(RegistreObservation& registre, T valeur = T{})
        : registre_(registre), valeur_(std::move(valeur)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& operator()() const {
        registre_.lu(this);
        return valeur_;
    }

    // Sets the value; observers hear of it only when it differs from the current one.
    void regle(T valeur) {
        if (valeur == valeur_) return;
        valeur_ = std::move(valeur);
        registre_.change(this);
    }

    // Changes the value in place; observers always hear of it.
    template <class Modification>
    void modifie(Modification&& modification) {
        std::forward<Modification>(modification)(valeur_);
        registre_.change(this);
    }

private:
    RegistreObservation& registre_;
    T valeur_;
};

// An observation in force; dropping it ends the observation.
class Suivi {
public:
    Suivi() = default;
    explicit Suivi(std::shared_ptr<Detail::Observateur> observateur) : observateur_(std::move(observateur)) {}
    Suivi(Suivi&&) noexcept = default;
    Suivi& operator=(Suivi&&) noexcept = default;
    ~Suivi() {
        if (observateur_) observateur_->actif = false;
    }

    bool enCours() const noexcept { return observateur_ && observateur_->actif; }

private:
    std::shared_ptr<Detail::Observateur> observateur_;
};

// Runs `lecture`, then calls `surChangement` once, at the first change of any field it read. Gives what
// `lecture` returned (if anything) with the observation's handle.
template <class Lecture>
auto suivre(Lecture&& lecture, std::function<void()> surChangement) {
    auto observateur = std::make_shared<Detail::Observateur>();
    observateur->surChangement = std::move(surChangement);

    // Nested `suivre` calls record apart: the outer reading resumes when the inner one ends.
    struct Retablit {
        std::shared_ptr<Detail::Observateur> precedent;
        ~Retablit() { Detail::enregistrement = std::move(precedent); }
    } retablit{std::exchange(Detail::enregistrement, observateur)};

    using Resultat = decltype(std::forward<Lecture>(lecture)());
    if constexpr (std::is_void_v<Resultat>) {
        std::forward<Lecture>(lecture)();
        return Suivi(std::move(observateur));
    } else {
        auto resultat = std::forward<Lecture>(lecture)();
        return std::pair<Resultat, Suivi>(std::move(resultat), Suivi(std::move(observateur)));
    }
}

} // namespace Auralin
