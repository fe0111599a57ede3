#pragma once

// Only the control's programming interface leaves libvexel.so; everything
// else is built with hidden visibility.
#if defined(VEXEL_BUILDING_LIBRARY)
#define VEXEL_EXPORT __attribute__((visibility("default")))
#else
#define VEXEL_EXPORT
#endif

// For implementation classes nested in exported ones.
#define VEXEL_HIDDEN __attribute__((visibility("hidden")))
