#include "fondation/EntreeRetour.hpp"

#include <asio/execution_context.hpp>
#include <asio/post.hpp>
#include <asio/query.hpp>

#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Auralin {

// What an entry held for its executor, let go outside the registry's lock: a coroutine frame let go may let
// go of other entries of the same context. The executor copies, declared first, go last.
struct EntreeRetour::Restes {
    std::optional<asio::any_io_executor> executeur;
    std::optional<asio::any_io_executor> travailCompte;
    std::deque<std::unique_ptr<TravailRemis>> travaux;
    std::unique_ptr<TravailRemis> retenu;
};

// The entries of one context. Shared with them, so that an entry let go after its context finds it still.
struct EntreeRetour::Registre {
    std::mutex garde;
    bool estDemonte = false;
    std::unordered_set<EntreeRetour*> entrees;
    // Work whose note the context refused, left by an entry that went before the teardown came to it.
    std::vector<std::unique_ptr<TravailRemis>> orphelins;

    // The context's teardown, on the tearing-down thread; again later, nothing more.
    void demonte() {
        std::vector<Restes> restes;
        std::vector<std::unique_ptr<TravailRemis>> partants;
        {
            std::lock_guard verrou(garde);
            if (estDemonte) return;
            estDemonte = true;
            for (auto* entree : entrees)
                restes.push_back(entree->vide());
            entrees.clear();
            partants.swap(orphelins);
        }
    }
};

// The registry as one of the context's services: a context shuts every service down before it frees any.
class EntreeRetour::Service final : public asio::execution_context::service {
public:
    static inline asio::execution_context::id id;

    explicit Service(asio::execution_context& contexte) : asio::execution_context::service(contexte) {}
    // A service made once the teardown had begun is not shut down: it empties itself as it goes.
    ~Service() override { registre->demonte(); }

    const std::shared_ptr<Registre> registre = std::make_shared<Registre>();

private:
    void shutdown() override { registre->demonte(); }
};

std::shared_ptr<EntreeRetour> EntreeRetour::ouvre(const asio::any_io_executor& executeur) {
    auto& contexte = asio::query(executeur, asio::execution::context);
    std::shared_ptr<EntreeRetour> entree(new EntreeRetour(asio::use_service<Service>(contexte).registre));
    std::lock_guard verrou(entree->registre_->garde);
    if (!entree->registre_->estDemonte) {
        entree->executeur_ = executeur;
        entree->registre_->entrees.insert(entree.get());
    }
    return entree;
}

EntreeRetour::~EntreeRetour() {
    // A handler dropped without being resumed goes here, after the lock, as Asio lets a handler go where its
    // operation is destroyed: the frame it holds may hold executors of the context that drops it, which
    // may be going too.
    std::unique_ptr<TravailRemis> abandonne;
    std::lock_guard verrou(registre_->garde);
    if (registre_->estDemonte) return;
    registre_->entrees.erase(this);
    abandonne = std::move(retenu_);
    // Work still here had its note refused: the context's teardown has begun, and takes it.
    for (auto& travail : enAttente_)
        registre_->orphelins.push_back(std::move(travail));
    // The context stands while the lock is held: its executor is let go now, not after.
    travailCompte_.reset();
    executeur_.reset();
}

bool EntreeRetour::poste(std::unique_ptr<TravailRemis> travail) {
    // Held past the lock: a refused note must not let the entry go under it.
    const auto soi = shared_from_this();
    std::lock_guard verrou(registre_->garde);
    if (!executeur_) return false;
    enAttente_.push_back(std::move(travail));
    annonce();
    return true;
}

void EntreeRetour::retiens(std::unique_ptr<TravailRemis> gestionnaire) {
    std::lock_guard verrou(registre_->garde);
    if (!executeur_) return;
    retenu_ = std::move(gestionnaire);
    travailCompte_ = asio::prefer(*executeur_, asio::execution::outstanding_work.tracked);
}

bool EntreeRetour::libere(const std::function<void(TravailRemis&)>& prepare) {
    const auto soi = shared_from_this();
    std::lock_guard verrou(registre_->garde);
    if (!retenu_) return false;
    prepare(*retenu_);
    enAttente_.push_back(std::move(retenu_));
    annonce();
    // The note just posted counts now.
    travailCompte_.reset();
    return true;
}

void EntreeRetour::annonce() {
    // Posted, never run here. A context being torn down may destroy the note at once, on this thread: the
    // work stays in the entry for the registry to take.
    asio::post(*executeur_, [soi = shared_from_this()] { soi->executeUn(); });
}

void EntreeRetour::executeUn() {
    std::unique_ptr<TravailRemis> travail;
    {
        std::lock_guard verrou(registre_->garde);
        if (enAttente_.empty()) return;
        travail = std::move(enAttente_.front());
        enAttente_.pop_front();
    }
    travail->execute();
}

EntreeRetour::Restes EntreeRetour::vide() {
    return Restes{std::exchange(executeur_, std::nullopt), std::exchange(travailCompte_, std::nullopt),
                  std::exchange(enAttente_, {}), std::move(retenu_)};
}

} // namespace Auralin
