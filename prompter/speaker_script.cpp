#include "prompter/speaker_script.h"

#include "platform/surface/surface_view.h"

#include <QCloseEvent>

namespace prompter {

SpeakerScriptM::SpeakerScriptM(const QRect& speakerRect, const platform::Surface& strip, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setGeometry(speakerRect);
    view1_ = new platform::SurfaceView(this);
    view3_ = new platform::SurfaceView(this);
    view1_->setSurface(&Picture1);
    view1_->setDrawsOnScreen(true);
    view3_->setSurface(&Picture3);
    view1_->hide();
    view3_->hide();
    mirror_ = std::make_unique<SpeakerMirror>(Picture1, strip, &Picture3);
}

SpeakerScriptM::~SpeakerScriptM()
{
    view1_->setSurface(nullptr);
    view3_->setSurface(nullptr);
}

void SpeakerScriptM::place(const SpeakerLayout& layout, platform::Color background)
{
    Picture1.resize(layout.display.width(), layout.display.height());
    Picture1.setBackground(background);
    Picture1.clear();
    Picture3.resize(layout.cueStrip.width(), layout.cueStrip.height());
    Picture3.setBackground(background);
    Picture3.clear();
    view1_->setGeometry(layout.display);
    view3_->setGeometry(layout.cueStrip);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background.toQColor());
    setPalette(pal);
    view1_->show();
}

void SpeakerScriptM::presentWith(platform::SurfacePresenter& presenter)
{
    presenter.add(view1_);
    presenter.add(view3_);
}

QWidget* SpeakerScriptM::displayView() const { return view1_; }

void SpeakerScriptM::closeEvent(QCloseEvent* event)
{
    if (!closeRequest_) {
        event->accept();
        return;
    }
    event->ignore();
    closeRequest_();
}

void SpeakerScriptM::setCueStripVisible(bool visible) { view3_->setVisible(visible); }

} // namespace prompter
