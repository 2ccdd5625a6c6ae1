#pragma once
// Runs one operation of the library on its context and waits for it from the calling thread.

#include "fondation/Tache.hpp"

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>

#include <future>
#include <type_traits>
#include <utility>

template <typename T> T attends(asio::io_context& io, asio::awaitable<T> operation) {
    std::promise<T> promesse;
    auto fin = promesse.get_future();
    Auralin::lance(io.get_executor(), [](asio::awaitable<T> o, std::promise<T>& p) -> asio::awaitable<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(o);
                p.set_value();
            } else {
                p.set_value(co_await std::move(o));
            }
        } catch (...) {
            p.set_exception(std::current_exception());
        }
    }(std::move(operation), promesse));
    return fin.get();
}
