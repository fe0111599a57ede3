#include "startup/form2.h"

#include "platform/surface/surface_view.h"
#include "platform/system/platform_services.h"
#include "button_design/button_design.h"
#include "vexel/vexel_button.h"

#include <QCloseEvent>
#include <QRandomGenerator>

namespace orvello {

Form2::Form2(platform::Platform& platform, AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , platform_(platform)
    , state_(state)
    , random_([] { return QRandomGenerator::global()->generateDouble(); })
    , background_(kSize.width(), kSize.height())
    , blankCanvas_(kCanvas.width(), kCanvas.height(), platform::colors::black)
{
    setWindowTitle(QString());
    setFixedSize(kSize);

    // The drawn image persists: it is presented, never repainted from scratch.
    paintStartGradient(background_);
    backdrop_ = new platform::SurfaceView(this);
    backdrop_->setSurface(&background_);
    backdrop_->setGeometry(rect());

    Picture6 = new platform::SurfaceView(this);
    Picture6->setSurface(&blankCanvas_);
    Picture6->setGeometry(kCanvas);

    StartButton = new vexel::VexelButton(this);
    ButtonDesign design;
    design.caption = QStringLiteral("Start");
    design.pointSize = 21.75;
    design.bold = true;
    design.buttonType = 7;
    design.colorScheme = 2;
    design.backColor = platform::Color(0xF0F0F0);
    design.backOver = platform::Color(0xF0F0F0);
    design.showFocusRect = false;
    applyDesign(*StartButton, design);
    if (state_.screen.HighColorDisplay == 0)
        useFlatLook(*StartButton);
    StartButton->setGeometry(181, height() - 48 - 10, 128, 48);
    connect(StartButton, &vexel::VexelButton::Click, this, [this] { StartChoice = 1; });

    centreOnDialogArea(*this, platform_.screens);
}

Form2::~Form2()
{
    // The views let go of their surfaces before the members holding them go.
    Picture6->setSurface(nullptr);
    backdrop_->setSurface(nullptr);
}

Form2::Result Form2::run()
{
    StartChoice = 0;
    show();
    activateWindow();

    animation_ = std::make_unique<StartAnimation>(random_);
    Picture6->setSurface(&animation_->canvas());
    runStartAnimation(*animation_, platform_.clock, platform_.eventPump, StartChoice);

    if (closedByUser_)
        return Result::Closed;
    if (loadEditor_) {
        editorOpened_ = true;
        loadEditor_();
    } else {
        unload();
    }
    return Result::Started;
}

void Form2::unload()
{
    unloaded_ = true;
    hide();
}

void Form2::closeEvent(QCloseEvent* event)
{
    if (editorOpened_ && closeEditor_) {
        // The editor is on its way or up: it asks about any text typed
        // meanwhile, then ends the program. This window goes with its start-up.
        event->ignore();
        closeEditor_();
        return;
    }
    if (!unloaded_) {
        // Closed by the window manager: the program ends without the editor.
        closedByUser_ = true;
        StartChoice = 1;
    }
    event->accept();
}

} // namespace orvello
