#include "prompter/mirrored_clock_picture.h"

namespace prompter {

MirroredClockPicture::MirroredClockPicture(QSize sourceSize, QSize visibleSize, int rightMargin)
    : source(sourceSize.width(), sourceSize.height())
    , visible(visibleSize.width(), visibleSize.height())
    , rightMargin_(rightMargin)
{
}

void MirroredClockPicture::setBackground(platform::Color c)
{
    source.setBackground(c);
    visible.setBackground(c);
    source.clear();
    visible.clear();
    shown_.reset();
}

void MirroredClockPicture::show(const QString& text)
{
    // A paused or waiting run shows its clock many times a second while the
    // text changes once a second: a redraw would repaint the view each time.
    Shown now{text, ink, source.font(), source.dpi(), visible.size()};
    if (shown_ == now)
        return;
    shown_ = std::move(now);
    source.clear();
    source.drawText(0, 0, text, ink);
    const int w = visible.width(), h = visible.height();
    visible.stretchBlt(w - rightMargin_, 0, -w, h, source, 0, 0, w, h);
}

} // namespace prompter
