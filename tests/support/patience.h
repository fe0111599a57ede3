#pragma once

// How long a test waits for what happens in its own time (another process,
// another thread, the window system) before it calls it lost. Waits end as
// soon as what they wait for is there; this only bounds a wait that would
// otherwise never end, and is long enough for a machine many times busier
// than usual.

namespace testsupport {

inline constexpr int kPatienceMs = 120'000;

} // namespace testsupport
