#pragma once

#include <functional>
#include <utility>

namespace korvel {

// A function a test may replace (a file dialog, the rows' editor, the error
// box), which starts out as the program's own, so callers just call it.
// Setting an empty function puts the program's own back. Function is the
// std::function type of the hook.
template <typename Function>
class Hook {
public:
    explicit Hook(Function standard) : standard_(standard), current_(std::move(standard)) {}

    void Set(Function replacement) { current_ = replacement ? std::move(replacement) : standard_; }

    template <typename... Args>
    decltype(auto) operator()(Args&&... args) const {
        return current_(std::forward<Args>(args)...);
    }

private:
    Function standard_;
    Function current_;
};

}  // namespace korvel
