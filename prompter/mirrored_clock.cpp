#include "prompter/mirrored_clock.h"

namespace prompter {

MirroredClock::MirroredClock(QSize sourceSize, QSize visibleSize, int rightMargin)
    : source(sourceSize.width(), sourceSize.height())
    , visible(visibleSize.width(), visibleSize.height())
    , rightMargin_(rightMargin)
{
}

void MirroredClock::setBackground(platform::Color c)
{
    source.setBackground(c);
    visible.setBackground(c);
    source.clear();
    visible.clear();
}

void MirroredClock::show(const QString& text)
{
    source.clear();
    source.drawText(0, 0, text, ink);
    const int w = visible.width(), h = visible.height();
    visible.stretchBlt(w - rightMargin_, 0, -w, h, source, 0, 0, w, h);
}

} // namespace prompter
