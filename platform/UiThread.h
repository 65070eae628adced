#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

// True on the thread that runs the user interface (the thread of the application object), and also when no
// application object exists, since then there is no other thread that could own the user interface.
bool IsUiThread();

namespace detail {
// Runs `call` on the user-interface thread and waits until it has run.
void RunOnUiThreadAndWait(const std::function<void()>& call);
}  // namespace detail

// Runs `fn` on the user-interface thread and answers its result; a worker thread waits until the call has run.
// On the user-interface thread itself the call runs at once. An exception thrown by `fn` reaches the caller.
template <class F>
auto RunOnUiThread(F&& fn) -> std::invoke_result_t<F&>
{
    using Result = std::invoke_result_t<F&>;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
        detail::RunOnUiThreadAndWait([&] {
            try {
                fn();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<Result> result;
        detail::RunOnUiThreadAndWait([&] {
            try {
                result.emplace(fn());
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}

}  // namespace platform
