// Work that another thread hands back to an executor whose context is torn down meanwhile (a program
// quitting, a test ending): through each way a thread hands an answer back, nothing is resumed, nothing of
// the context is touched once it is freed (AddressSanitizer stops on a use after free), and a waiting
// coroutine goes with its context, on the tearing-down thread, never on the thread that answers late.

#include "fondation/Acteur.hpp"
#include "fondation/Flux.hpp"
#include "fondation/RepriseUnique.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"
#include "fondation/VoieRetour.hpp"
#include "tests/commun/ContexteDemonte.hpp"

#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

// Lives in a coroutine's frame (or in work handed over) and says on which thread it went.
class Temoin {
public:
    Temoin() = default;
    Temoin(Temoin&&) noexcept = default;
    ~Temoin() {
        if (parti_) parti_->set_value(std::this_thread::get_id());
    }
    std::future<std::thread::id> parti() { return parti_->get_future(); }

private:
    std::unique_ptr<std::promise<std::thread::id>> parti_ = std::make_unique<std::promise<std::thread::id>>();
};

// Where it went, if it has.
std::optional<std::thread::id> ouPartie(std::future<std::thread::id>& parti) {
    if (parti.wait_for(0s) != std::future_status::ready) return std::nullopt;
    return parti.get();
}

// A hand-over that a thread other than the executor's makes late: what it says of its delivery (true: the
// waiter gets it), when it says anything.
using RemiseTardive = std::function<std::optional<bool>()>;

// Starts on `executeur` a coroutine that waits for an answer, with `temoin` in its frame, and sets `reprise`
// if it ever resumes; gives the late hand-over of that answer.
using AttenteSuspendue = std::function<RemiseTardive(asio::any_io_executor executeur, Temoin temoin, std::shared_ptr<bool> reprise)>;

// The waiter's other end lives in a context of its own, which the late thread runs to its end.
struct AutreContexte {
    asio::io_context contexte;
    std::shared_ptr<RepriseUnique<int>> fin = std::make_shared<RepriseUnique<int>>();
    RemiseTardive remise() {
        return [this] {
            fin->reprend(1);
            contexte.run();
            return std::optional<bool>();
        };
    }
};

const std::vector<std::pair<const char*, AttenteSuspendue>> attentes{
    {"une remise unique",
     [](asio::any_io_executor executeur, Temoin temoin, std::shared_ptr<bool> reprise) -> RemiseTardive {
         auto remise = std::make_shared<RepriseUnique<int>>();
         lance(executeur, [remise, temoin = std::move(temoin), reprise]() -> asio::awaitable<void> {
             co_await remise->attends(0);
             *reprise = true;
         });
         return [remise] { return std::optional<bool>(remise->reprend(1)); };
     }},
    {"la fin d'une tâche d'un autre contexte",
     [](asio::any_io_executor executeur, Temoin temoin, std::shared_ptr<bool> reprise) -> RemiseTardive {
         auto autre = std::make_shared<AutreContexte>();
         auto tache = lance(autre->contexte.get_executor(), [fin = autre->fin]() -> asio::awaitable<void> {
             co_await fin->attends(0);
         });
         lance(executeur, [tache, temoin = std::move(temoin), reprise]() -> asio::awaitable<void> {
             co_await tache.resultat();
             *reprise = true;
         });
         return [autre] { return autre->remise()(); };
     }},
    {"une valeur publiée d'un flux",
     [](asio::any_io_executor executeur, Temoin temoin, std::shared_ptr<bool> reprise) -> RemiseTardive {
         auto flux = std::make_shared<Flux<int>>();
         lance(executeur, [flux, temoin = std::move(temoin), reprise]() -> asio::awaitable<void> {
             auto abonnement = flux->abonne();
             co_await abonnement.prochain();
             *reprise = true;
         });
         return [flux] {
             flux->publie(1);
             return std::optional<bool>();
         };
     }},
    {"la fin d'un passage dans un autre contexte",
     [](asio::any_io_executor executeur, Temoin temoin, std::shared_ptr<bool> reprise) -> RemiseTardive {
         auto autre = std::make_shared<AutreContexte>();
         auto serie = asio::make_strand(autre->contexte);
         lance(executeur, [serie, fin = autre->fin, temoin = std::move(temoin), reprise]() -> asio::awaitable<void> {
             auto corps = [](std::shared_ptr<RepriseUnique<int>> fin) -> asio::awaitable<int> {
                 co_return co_await fin->attends(0);
             }(fin);
             co_await entre(serie, std::move(corps));
             *reprise = true;
         });
         return [autre] { return autre->remise()(); };
     }},
};

TEST(EntreeRetour, uneReponseTardiveNeReprendRienEtLAttentePartAvecSonContexte) {
    enum class Moment {
        // Torn down, the answer comes, then the context is freed.
        demonte,
        // Freed, then the answer comes.
        libere,
        // The answer came before, and the context is torn down before it runs it.
        avant,
    };
    const auto ici = std::this_thread::get_id();
    for (const auto& [nom, attente] : attentes)
        for (const auto moment : {Moment::demonte, Moment::libere, Moment::avant}) {
            SCOPED_TRACE(std::string(nom) + ", moment " + std::to_string(static_cast<int>(moment)));
            Temoin temoin;
            auto parti = temoin.parti();
            auto reprise = std::make_shared<bool>(false);
            auto contexte = std::make_unique<AuralinTests::ContexteDemonte>();
            const auto remise = attente(contexte->get_executor(), std::move(temoin), reprise);
            contexte->poll();
            ASSERT_EQ(parti.wait_for(0s), std::future_status::timeout) << "l'attente ne tient pas";
            std::optional<bool> dit;
            const auto remetsAilleurs = [&] { std::thread([&] { dit = remise(); }).join(); };
            if (moment == Moment::avant) remetsAilleurs();
            if (moment == Moment::libere)
                contexte.reset();
            else
                contexte->demonte();
            EXPECT_EQ(ouPartie(parti), ici) << "l'attente ne part pas avec son contexte, sur le fil qui le démonte";
            if (moment != Moment::avant) {
                remetsAilleurs();
                // The waiter is gone: the late answer is not said delivered.
                if (dit) {
                    EXPECT_FALSE(*dit);
                }
            }
            contexte.reset();
            EXPECT_FALSE(*reprise);
        }
}

TEST(EntreeRetour, uneDemandeVenueApresLaFinDuContexteNeLeTouchePas) {
    auto contexte = std::make_unique<asio::io_context>();
    const VoieRetour retour(contexte->get_executor());
    auto tache = lance(contexte->get_executor(), []() -> asio::awaitable<void> { co_await dors(1h); });
    contexte->poll();
    contexte.reset();
    bool execute = false;
    Temoin temoin;
    auto lache = temoin.parti();
    std::thread::id ailleurs;
    std::thread([&] {
        ailleurs = std::this_thread::get_id();
        tache.annule();
        EXPECT_FALSE(retour.poste([&execute, temoin = std::move(temoin)] { execute = true; }));
    }).join();
    EXPECT_FALSE(execute);
    // Nobody else can take it: it goes where it was handed.
    EXPECT_EQ(ouPartie(lache), ailleurs);
}

} // namespace
