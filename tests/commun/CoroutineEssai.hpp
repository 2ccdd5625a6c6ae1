#pragma once
// The coroutine of a test, started as a task: the loop that runs it looks at `finie()`, and an exception that
// escapes it fails the test once the loop is over.

#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <gtest/gtest.h>

#include <exception>
#include <memory>

namespace AuralinTests {

class CoroutineEssai {
public:
    CoroutineEssai(const asio::any_io_executor& executeur, asio::awaitable<void> corps) {
        Auralin::lance(executeur, [issue = issue_, c = std::move(corps)]() mutable -> asio::awaitable<void> {
            try {
                co_await std::move(c);
            } catch (...) {
                issue->echec = std::current_exception();
            }
            issue->finie = true;
        });
    }
    CoroutineEssai(const CoroutineEssai&) = delete;
    CoroutineEssai& operator=(const CoroutineEssai&) = delete;

    ~CoroutineEssai() {
        if (!issue_->finie) {
            ADD_FAILURE() << "la coroutine du test ne s'est pas terminée";
        } else if (issue_->echec) {
            try {
                std::rethrow_exception(issue_->echec);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "exception : " << e.what();
            }
        }
    }

    bool finie() const noexcept { return issue_->finie; }

private:
    struct Issue {
        bool finie = false;
        std::exception_ptr echec;
    };
    std::shared_ptr<Issue> issue_ = std::make_shared<Issue>();
};

} // namespace AuralinTests
