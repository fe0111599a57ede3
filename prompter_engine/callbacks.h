#pragma once

#include <utility>

namespace prompter {

// The engine reaches its windows through std::function hooks a window (or a
// test) may leave empty: an empty one is called as doing nothing.
template <class F, class... A>
void call(const F& f, A&&... args)
{
    if (f)
        f(std::forward<A>(args)...);
}

} // namespace prompter
