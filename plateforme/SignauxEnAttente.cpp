/*
 * Folds each new signal into the one already waiting from the same sender and path, argument by
 * argument, so the list holds one entry per pair. One mutex guards that list. The caller that
 * finds it empty plans the delivery, which later takes the whole list at once; signals added in
 * between join that delivery.
 */
#include "plateforme/SignauxEnAttente.hpp"

#include "plateforme/CopieDBus.hpp"

#include <algorithm>
#include <utility>

namespace AuralinPlateforme {

namespace {

// Two values merge only when their signatures agree; otherwise the newer one replaces the older.
ValeurDBus fusionneValeur(const ValeurDBus& ancienne, ValeurDBus nouvelle) {
    if (ancienne.signature != nouvelle.signature) return nouvelle;
    if (const auto* avant = ancienne.dictionnaire(); avant && nouvelle.dictionnaire()) {
        // The dictionary is shared and const, so the merge works on a copy that then replaces it.
        auto fusion = std::make_shared<DictionnaireDBus>(*nouvelle.dictionnaire());
        fusion->insert(avant->begin(), avant->end()); // the newer value of a key is kept
        nouvelle.contenu = std::shared_ptr<const DictionnaireDBus>(std::move(fusion));
        return nouvelle;
    }
    // Older texts go after the newer ones: ["a", "b"] then ["b", "c"] gives ["b", "c", "a"].
    const auto* avant = std::get_if<std::vector<std::string>>(&ancienne.contenu);
    auto* apres = std::get_if<std::vector<std::string>>(&nouvelle.contenu);
    if (avant && apres)
        for (const auto& texte : *avant)
            if (std::find(apres->begin(), apres->end(), texte) == apres->end()) apres->push_back(texte);
    return nouvelle;
}

} // namespace

BusSession::Signal fusionne(const BusSession::Signal& ancien, BusSession::Signal nouveau) {
    nouveau.recu = ancien.recu;
    // With a different number of arguments nothing can be paired, so the newer signal keeps its
    // own.
    if (ancien.valeurs.size() != nouveau.valeurs.size()) return nouveau;
    for (std::size_t i = 0; i < nouveau.valeurs.size(); ++i)
        nouveau.valeurs[i] = fusionneValeur(ancien.valeurs[i], std::move(nouveau.valeurs[i]));
    return nouveau;
}

bool SignauxEnAttente::ajoute(BusSession::Signal signal, std::size_t taille) {
    std::lock_guard verrou(verrou_);
    const bool vide = entrees_.empty();
    const auto meme = std::find_if(entrees_.begin(), entrees_.end(), [&signal](const Entree& entree) {
        return entree.signal.emetteur == signal.emetteur && entree.signal.chemin == signal.chemin;
    });
    if (meme == entrees_.end()) {
        entrees_.push_back({std::move(signal), taille});
    } else if (meme->taille + taille > BudgetDBus::tailleMax) {
        // Merging ever new keys would grow without end: the newest signal then stands alone, still waiting
        // since the first.
        signal.recu = meme->signal.recu;
        *meme = {std::move(signal), taille};
    } else {
        meme->signal = fusionne(meme->signal, std::move(signal));
        // The sum also counts keys that overlapped, so it may exceed the merged signal's real
        // size, never the reverse.
        meme->taille += taille;
    }
    return vide;
}

std::vector<BusSession::Signal> SignauxEnAttente::prends() {
    std::vector<Entree> entrees;
    {
        std::lock_guard verrou(verrou_);
        entrees.swap(entrees_);
    }
    std::vector<BusSession::Signal> signaux;
    signaux.reserve(entrees.size());
    for (auto& entree : entrees)
        signaux.push_back(std::move(entree.signal));
    return signaux;
}

} // namespace AuralinPlateforme
