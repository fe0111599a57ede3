#pragma once

#include "platform/surface/surface.h"

#include <array>
#include <cstdint>
#include <functional>

namespace platform {
class Clock;
class EventPump;
} // namespace platform

namespace orvello {

// The pictures the start screen composes its frames from; the artwork is
// drawn by the program itself at the sizes the composition expects.
struct StartPictures {
    platform::Surface Picture6{474, 385, platform::colors::black}; // the visible canvas
    platform::Surface Picture1{990, 290};  // strip seen through a shaped window
    platform::Surface Picture2{289, 289};  // mask over the strip window (AND)
    platform::Surface Picture3{289, 289};  // frame over the strip window (OR)
    platform::Surface Picture8{990, 230};  // second strip, source of the overlay
    platform::Surface Picture12{230, 230}; // overlay mask (AND)
    platform::Surface Picture13{230, 230}; // overlay image into Picture4 (OR)
    platform::Surface Picture7{230, 230};  // overlay image into Picture5 (OR)
    platform::Surface Picture4{230, 230};  // overlay work surfaces
    platform::Surface Picture5{230, 230};
    platform::Surface Picture10{235, 199}; // logo
    platform::Surface Picture11{235, 199}; // mask over the finished logo (AND)
    platform::Surface Picture19{235, 199}; // work surface of the logo zoom
    platform::Surface Picture15{354, 32};  // banner

    StartPictures();
};

// The start screen's animation, one frame per call; timing is the caller's.
class StartAnimation {
public:
    static constexpr int kPoints = 150;
    // The start window's own background, which the drifting points are drawn in.
    static constexpr platform::Color kFaceColor = platform::Color(0xF0F0F0u);

    // random() returns numbers in [0, 1).
    explicit StartAnimation(std::function<double()> random);

    StartPictures& pictures() { return pictures_; }
    platform::Surface& canvas() { return pictures_.Picture6; }

    // Composes the frame for the current StripX, then moves StripX on.
    void composeFrame();

    int StripX = 660;
    int FrameCount = 0;
    int LogoWidth = 0;
    double LogoHeight = 0;
    int BannerWidth = 0;
    double BannerHeight = 0;
    std::array<double, kPoints> PointX{};
    std::array<double, kPoints> PointY{};
    std::array<double, kPoints> PointSpeed{};

private:
    void logoAndBanner();
    void points();

    std::function<double()> random_;
    StartPictures pictures_;
};

// Plays frames, at least 0.025 s apart on the performance counter and
// delivering events in between, until startChoice is not 0 at the end of a
// frame. Returns the number of frames shown.
int runStartAnimation(StartAnimation& animation, platform::Clock& clock, platform::EventPump& pump,
                      const std::int16_t& startChoice);

// The start window's background: for each row i from 0 to the inner height,
// a band of rows i .. i + 2 in grey platform::nearest(c), c rising from 32 by 198 / height.
void paintStartGradient(platform::Surface& surface);

} // namespace orvello
