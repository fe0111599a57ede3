#include "editor/form1.h"

#include "button_design/button_design.h"
#include "editor/clipboard_commands.h"
#include "editor/edit_context.h"
#include "editor/find_commands.h"
#include "editor/find_windows.h"
#include "editor/undo_commands.h"
#include "editor/undo_tracker.h"
#include "platform/richedit/richedit.h"
#include "platform/scroll_bars.h"
#include "platform/surface/surface_view.h"
#include "platform/system/blocked_close.h"
#include "platform/system/key_handoff.h"
#include "platform/system/platform_services.h"
#include "shared_state/display_geometry.h"
#include "shared_state/file_locations.h"
#include "editor/form11.h"
#include "editor/form17.h"
#include "editor/input_hold.h"
#include "editor/pickers.h"
#include "shared_state/monitors.h"
#include "vexel/vexel_button.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace orvello {

namespace {

constexpr platform::Color kBackdrop = platform::Color::fromRgb(92, 108, 148);
constexpr platform::Color kButtonFace = platform::Color::fromRgb(240, 240, 240);

QString widthCaption() { return QStringLiteral("Editor / Prompter Width"); }

QFont captionFont(double pointSize)
{
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPointSizeF(pointSize > 0 ? pointSize : 8);
    return f;
}

platform::Color shadowOf(platform::Color c)
{
    return platform::Color::fromRgb(c.red() / 4, c.green() / 4, std::min(255, c.blue() / 2 + 24));
}

// The size box is only 40 pixels wide: a slim drop-down arrow leaves its
// text area room for three digits.
class SizeBoxStyle final : public QProxyStyle {
public:
    static constexpr int kArrowWidth = 10;

    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                         const QWidget* w) const override
    {
        if (cc != CC_ComboBox)
            return QProxyStyle::subControlRect(cc, opt, sc, w);
        const QRect r = opt->rect;
        switch (sc) {
        case SC_ComboBoxArrow:
            return visualRect(opt->direction, r, QRect(r.right() - kArrowWidth + 1, r.top(), kArrowWidth, r.height()));
        case SC_ComboBoxEditField:
            return visualRect(opt->direction, r,
                              QRect(r.left() + 2, r.top() + 2, r.width() - kArrowWidth - 2, r.height() - 4));
        default:
            return QProxyStyle::subControlRect(cc, opt, sc, w);
        }
    }
};

} // namespace

Form1::Form1(platform::Platform& platform, AppState& state, EditorLoadPaths paths, QWidget* parent)
    : QWidget(parent)
    , platform_(platform)
    , state_(state)
    , paths_(std::move(paths))
    , backdrop_(1, 1, kBackdrop)
    , strip_(1, 32, kButtonFace)
{
    setWindowTitle(QStringLiteral("OrvelloLite"));
    backdropView_ = new platform::SurfaceView(this);
    backdropView_->setSurface(&backdrop_);
    buildToolbar();
    buildBody();
    connectCommands();
    blockedCloses_ = std::make_unique<platform::BlockedCloseRequests>(*this, [this] { deferClose(); });
}

Form1::~Form1()
{
    backdropView_->setSurface(nullptr);
    Backpicture->setSurface(nullptr);
}

void Form1::buildToolbar()
{
    Backpicture = new platform::SurfaceView(this);
    Backpicture->setSurface(&strip_);
    Backpicture->hide();

    for (const EditorCommandInfo* c : toolbarRow()) {
        const EditorControlInfo& control = c->control;
        const QString name = QString::fromLatin1(control.name);
        if (control.kind == ControlKind::FontNameList) {
            Combo1 = new QFontComboBox(this);
            Combo1->setEditable(false);
            listFamiliesOnce(*Combo1);
            controls_[name] = Combo1;
            continue;
        }
        if (control.kind == ControlKind::FontSizeList) {
            Combo2 = new QComboBox(this);
            auto* style = new SizeBoxStyle;
            style->setParent(Combo2);
            Combo2->setStyle(style);
            controls_[name] = Combo2;
            continue;
        }
        auto* b = new vexel::VexelButton(this);
        const ButtonFace& face = control.face;
        ButtonDesign d;
        d.caption = QString::fromUtf8(face.caption);
        d.bold = face.bold;
        d.italic = face.italic;
        d.underline = face.underline;
        d.strikeout = face.strikeout;
        d.pointSize = 7;
        d.buttonType = 8;
        d.colorScheme = face.desktopColors ? vexel::ColorTypes::UseWindows : vexel::ColorTypes::Custom;
        d.backColor = kButtonFace;
        d.backOver = kButtonFace;
        d.maskColor = platform::Color::fromRgb(255, 0, 0);
        b->setObjectName(name);
        applyDesign(*b, d);
        buttons_[name] = b;
        controls_[name] = b;
    }
    // In front of the row's lower edge.
    BackPicture2 = new QWidget(this);
    BackPicture2->setAutoFillBackground(true);
    QPalette pal = BackPicture2->palette();
    pal.setColor(QPalette::Window, QColor(kButtonFace.toQRgb()));
    BackPicture2->setPalette(pal);
    BackPicture2->hide();
}

void Form1::connectCommands()
{
    // Every toolbar control runs its command through the table, as the menu
    // and the keys do.
    for (const EditorCommandInfo& c : editorCommands()) {
        if (!c.control.name)
            continue;
        QWidget* w = control(QString::fromLatin1(c.control.name));
        const EditorCommand command = c.command;
        if (auto* b = qobject_cast<vexel::VexelButton*>(w))
            connect(b, &vexel::VexelButton::Click, this, [this, command] { commands_.run(command); });
        else if (auto* list = qobject_cast<QComboBox*>(w))
            connect(list, &QComboBox::activated, this, [this, command] { commands_.run(command); });
    }

    // A close request from the event loop, as the window manager sends one,
    // not a close nested in the click.
    commands_.set(EditorCommand::Exit,
                  [this] { QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection); });
    commands_.set(EditorCommand::StartBeginning, [this] { startFromKey(false); });
    commands_.set(EditorCommand::StartCursor, [this] { startFromKey(true); });
    const std::pair<EditorCommand, void (Form1::*)()> ownCommands[] = {
        {EditorCommand::Undo, &Form1::Undo_Click},           {EditorCommand::Redo, &Form1::Redo_Click},
        {EditorCommand::SelectAll, &Form1::SelectAll_Click}, {EditorCommand::Cut, &Form1::Cut_Click},
        {EditorCommand::Copy, &Form1::Copy_Click},           {EditorCommand::Paste, &Form1::Paste_Click},
        {EditorCommand::Find, &Form1::FindButton_Click},     {EditorCommand::Replace, &Form1::ReplaceButton_Click},
        {EditorCommand::Start, &Form1::StartButton_Click},
    };
    for (const auto& [command, run] : ownCommands)
        commands_.set(command, [this, run = run] { (this->*run)(); });
}

void Form1::buildBody()
{
    rtb1 = new platform::RichEdit(platform_.clipboard, this);
    rtb1->setObjectName(QStringLiteral("rtb1"));
    controls_[QStringLiteral("rtb1")] = rtb1;
    rtb2 = new platform::RichText(platform::RichText::Layout::None, this);
    connect(rtb1, &platform::RichEdit::keyDown, this, &Form1::onEditorKeyDown);
    connect(&rtb1->doc(), &platform::RichText::changed, this, &Form1::onEditorChanged);

    auto label = [&](const QString& text, Qt::Alignment align, Qt::GlobalColor colour) {
        auto* l = new QLabel(text, this);
        l->setAlignment(align | Qt::AlignTop);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, colour);
        l->setPalette(pal);
        l->setFont(captionFont(8));
        return l;
    };
    // Each white caption lies in front of its black twin.
    Label4 = label(QStringLiteral("Min"), Qt::AlignLeft, Qt::black);
    Label14 = label(QStringLiteral("Min"), Qt::AlignLeft, Qt::white);
    Label2 = label(widthCaption(), Qt::AlignHCenter, Qt::black);
    Label12 = label(widthCaption(), Qt::AlignHCenter, Qt::white);
    Label5 = label(QStringLiteral("Max"), Qt::AlignRight, Qt::black);
    Label15 = label(QStringLiteral("Max"), Qt::AlignRight, Qt::white);

    Hscroll1 = new QScrollBar(Qt::Horizontal, this);
    // Narrowest editor (the largest value) at the left end.
    platform::reverseScrollBar(*Hscroll1);
    Hscroll1->setRange(kSliderWidest, kSliderNarrowest);
    Hscroll1->setValue(kSliderDesignValue);
    Hscroll1->setFocusPolicy(Qt::NoFocus);
    // 1 an arrow click, 15 a track click, one change at the end of a drag.
    Hscroll1->setSingleStep(1);
    Hscroll1->setPageStep(15);
    Hscroll1->setTracking(false);
    connect(Hscroll1, &QScrollBar::valueChanged, this, &Form1::onSliderChanged);
    controls_[QStringLiteral("Hscroll1")] = Hscroll1;

    StartButton = new vexel::VexelButton(this);
    ButtonDesign d;
    d.caption = QStringLiteral("Start");
    d.pointSize = 12;
    d.bold = true;
    d.buttonType = 7;
    d.colorScheme = 1;
    applyDesign(*StartButton, d);
    const QString name = QString::fromLatin1(editorCommand(EditorCommand::Start).control.name);
    buttons_[name] = StartButton;
    controls_[name] = StartButton;
}

vexel::VexelButton* Form1::button(const QString& name) const
{
    auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : it->second;
}

QWidget* Form1::control(const QString& name) const
{
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

QWidget* Form1::toolbarControl(EditorCommand command) const
{
    const char* name = editorCommand(command).control.name;
    return name ? control(QString::fromLatin1(name)) : nullptr;
}

std::vector<ShadowControl> Form1::shadowControls() const
{
    // Only buttons, the size list and the slider cast a shadow.
    std::vector<ShadowControl> controls;
    for (QObject* child : rtb1->parentWidget()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        ShadowKind kind = ShadowKind::None;
        if (qobject_cast<vexel::VexelButton*>(w))
            kind = ShadowKind::Button;
        else if (w == Combo2)
            kind = ShadowKind::DropDownList;
        else if (w == Hscroll1)
            kind = ShadowKind::FlatScrollBar;
        controls.push_back({kind, w->geometry(), w->isVisibleTo(this)});
    }
    return controls;
}

SettingsLoadResult Form1::load()
{
    startingUp_ = true;
    const SettingsLoadResult loaded = runEditorLoad(state_, *this, paths_);
    startingUp_ = false;
    startedUp_ = true;
    return loaded;
}

// ---- start-up actions ---------------------------------------------------------

void Form1::useFlatButtons()
{
    for (const EditorCommandInfo& c : editorCommands())
        if (c.control.name && !c.control.keepsLook)
            if (auto* b = button(QString::fromLatin1(c.control.name)))
                useFlatLook(*b);
}

void Form1::createUndoTracker()
{
    undoRTB_ = std::make_unique<clsUndo>(platform_.dialogs, state_.editor.SuppressEditorEvents);
    undoRTB_->AssignToRichTextBox(this, rtb1, 250);
}

QSize Form1::editorScreenSize()
{
    // Display 1 as the window's placing takes it (placeOnDisplay).
    DisplayRect display1{};
    GetMonitorRect(1, state_.commandLine, platform_.screens, display1);
    return editorScreen(display1, state_.commandLine, screenLayoutOf(platform_.screens)).size();
}

int Form1::fontNameBoxHeight()
{
    QFont f = Combo1->font();
    f.setPointSizeF(10);
    Combo1->setFont(f);
    return Combo1->sizeHint().height();
}

int Form1::fontSizeBoxHeight()
{
    QFont f = Combo2->font();
    f.setPointSizeF(10);
    Combo2->setFont(f);
    return Combo2->sizeHint().height();
}

QSizeF Form1::widthCaptionSize(double pointSize)
{
    const QFontMetricsF fm(captionFont(pointSize));
    return fm.size(0, widthCaption());
}

void Form1::applyLayout(const ToolbarLayout& toolbar, const EditorBodyLayout& body)
{
    const QSize screen = editorScreenSize();
    backdrop_.resize(screen.width(), screen.height());
    backdrop_.fillRect(0, 0, screen.width(), screen.height(), kBackdrop);
    backdropView_->setGeometry(0, 0, screen.width(), screen.height());
    backdropView_->lower();

    for (const ToolbarPlace& p : toolbar.controls)
        toolbarControl(p.command)->setGeometry(p.rect);

    strip_.resize(toolbar.Backpicture.width(), toolbar.Backpicture.height());
    strip_.fillRect(0, 0, strip_.width(), strip_.height(), kButtonFace);
    for (const StripLine& line : toolbar.stripLines)
        strip_.drawLine(line.from.x(), line.from.y(), line.to.x(), line.to.y(), line.color);
    Backpicture->setGeometry(toolbar.Backpicture);
    Backpicture->show();
    Backpicture->stackUnder(toolbarControl(toolbar.controls.front().command));
    backdropView_->stackUnder(Backpicture);
    BackPicture2->setGeometry(toolbar.BackPicture2);
    BackPicture2->show();
    BackPicture2->raise();

    editorBox_ = body.rtb1;
    rtb1->setGeometry(toPixels(body.rtb1));
    const QFont font = captionFont(body.captionFontSize);
    const std::pair<QLabel*, QRectF> labels[] = {{Label4, body.Label4}, {Label14, body.Label14},
                                                 {Label2, body.Label2}, {Label12, body.Label12},
                                                 {Label5, body.Label5}, {Label15, body.Label15}};
    for (const auto& [label, r] : labels) {
        label->setFont(font);
        label->setGeometry(toPixels(r));
        label->raise();
    }
    Hscroll1->setGeometry(toPixels(body.Hscroll1));
    StartButton->setGeometry(toPixels(body.StartButton));
}

void Form1::getMonitorRect(int n, DisplayRect& rect)
{
    GetMonitorRect(std::int16_t(n), state_.commandLine, platform_.screens, rect);
}

bool Form1::display2Missing(const DisplayRect& display2)
{
    return orvello::display2Missing(display2, state_.commandLine, screenLayoutOf(platform_.screens));
}

void Form1::placeOnDisplay(const DisplayRect& rect)
{
    const EditorPlacement place = editorPlacement(rect, state_.commandLine, screenLayoutOf(platform_.screens));
    maximised_ = place.maximised;
    const QRect& r = place.frame;
    if (maximised_)
        setGeometry(r); // where a restore takes it
    else
        platform::coverWithFrame(*this, {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()});
}

void Form1::setTooltips()
{
    for (const EditorCommandInfo& c : editorCommands())
        if (c.control.tooltip)
            toolbarControl(c.command)->setToolTip(QString::fromLatin1(c.control.tooltip));
}

void Form1::fillFontSizes()
{
    Combo2->clear();
    Combo2->addItems(fontSizeChoices());
}

void Form1::drawShadows()
{
    if (shadowPainter_) {
        shadowPainter_(backdrop_);
        return;
    }
    // A drop shadow on the backdrop below and right of the large controls.
    const platform::Color shade = shadowOf(kBackdrop);
    for (QWidget* w : {static_cast<QWidget*>(rtb1), static_cast<QWidget*>(Hscroll1),
                       static_cast<QWidget*>(StartButton)}) {
        const QRect g = w->geometry();
        backdrop_.fillRect(g.x() + 3, g.y() + 3, g.width(), g.height(), shade);
    }
}

void Form1::setSliderValue(int v)
{
    // The change handler runs on every setting, also of the value it has.
    if (Hscroll1->value() == v)
        onSliderChanged(v);
    else
        Hscroll1->setValue(v);
}

void Form1::setSliderWidest(int v)
{
    Hscroll1->setMinimum(v);
}

void Form1::onSliderChanged(int v)
{
    editorBox_ = onWidthSliderChanged(state_, v, editorBox_);
    rtb1->setGeometry(toPixels(editorBox_));
    rtb1->setFocus();
    platform_.eventPump.processPending();
}

void Form1::closeStartWindow()
{
    if (closeStartWindow_)
        closeStartWindow_();
    platform_.eventPump.processPending();
}

int Form1::screenColorDepth()
{
    return platform_.screens.colorDepth();
}

void Form1::setEditorZoom(const EditorZoom& zoom)
{
    rtb1->setZoom(zoom.numerator, zoom.denominator);
}

void Form1::applyAppearance(const EditorAppearance& a)
{
    platform::RichText& doc = rtb1->doc();
    doc.setDefaultFont(a.fontName, a.fontSize);
    if (a.textColor) {
        doc.setDefaultColor(*a.textColor);
        doc.setSelColor(*a.textColor);
    }
    if (a.backColor)
        doc.setBackColor(*a.backColor);
    showPickerFamily(*Combo1, a.fontName);
    Combo2->setCurrentIndex(Combo2->findText(a.fontSizeText));
}

void Form1::loadMenuIcons()
{
    // The menus come with the editor commands.
}

void Form1::showWindow(bool takeKeyboard)
{
    if (maximised_)
        setWindowState(windowState() | Qt::WindowMaximized);
    // Took the keyboard for the moment before the notice shows over it, the
    // editor would be the window the desktop sends keys to while the notice
    // blocks it, and they would be dropped: the start window keeps them.
    setAttribute(Qt::WA_ShowWithoutActivating, !takeKeyboard);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (takeKeyboard)
        activateWindow();
    rtb1->setFocus();
}

void Form1::showTwoDisplayNotice()
{
    // Asked to close already: the program is on its way out.
    if (closeWaiting_)
        return;
    Form11 notice(platform_, state_, this);
    notice_ = &notice;
    notice.run();
    notice_ = nullptr;
}

void Form1::showCriticalMessage(const QString& title, const QString& text)
{
    if (startingUp_ && closeWaiting_)
        return;
    platform::MessageBoxRequest request;
    request.title = title;
    request.text = text;
    request.buttons = platform::MessageButtons::Ok;
    request.icon = platform::MessageIcon::Critical;
    // Without a parent, as the prompter windows show it: the same box in the
    // same place, however far the editor's window has come.
    platform_.dialogs.messageBox(request);
}

// ---- the editor's own handlers --------------------------------------------------

void Form1::onEditorChanged()
{
    if (editorTextChanged(state_.editor, rtb1->doc().length() == 0))
        rtb1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void Form1::onEditorKeyDown(platform::KeyDownEvent& event)
{
    routeEditorKey(event, *this);
}

void Form1::focusEditor()
{
    rtb1->setFocus();
}

void Form1::startFromKey(bool fromCaret)
{
    platform::RichText& doc = rtb1->doc();
    if (doc.length() == 0)
        return;
    const bool ran = runPrompter([&] {
        if (fromCaret)
            startFromCaretLine(state_.run, doc.lineFromChar(doc.selStart()));
        else
            startFromBeginning(state_.run);
        setEditorZoom(editorZoom(state_.screen.ScaleX));
    });
    if (!ran)
        return;
    platform_.eventPump.processPending();
    rtb1->setFocus();
}

bool Form1::runPrompter(const std::function<void()>& prepare)
{
    // One command at a time: a run is not started inside a load, a save, a
    // print or another run, which let events through while they work; nor
    // once a close is under way (its question may be about to ask).
    if (busy() || closing() || !startPrompter_)
        return false;
    // From here until the editor is back events are let through (the start
    // button's own steps, the processing window while it measures the text
    // in this box, the run): a close then waits for the run's end, as a
    // signal's does, rather than asking over it and leaving the run to go on
    // without an editor; and nothing typed or clicked here meanwhile may
    // change the text being measured or start another run. Such input is
    // dropped, not kept for later: the operator is prompting by then.
    InputHold hold(*this);
    runHold_ = &hold;
    runBusy([&] {
        prepare();
        startPrompter_();
    });
    runHold_ = nullptr;
    return true;
}

void Form1::backFromRun()
{
    // What is typed once the editor is back is for it, but its caret goes
    // to the run's last line first.
    if (runHold_)
        runHold_->keepKeys();
}

void Form1::StartButton_Click()
{
    platform::RichText& doc = rtb1->doc();
    if (doc.length() == 0) {
        rtb1->setFocus();
        return;
    }
    runPrompter([&] {
        platform_.eventPump.processPending();
        startFromButton(state_.settings, state_.run, doc.selStart(), doc.lineFromChar(doc.selStart()));
        platform_.eventPump.processPending();
        rtb1->setFocus();
    });
}

// ---- undo and redo, the clipboard, find and replace -------------------------------

EditContext Form1::editContext()
{
    return EditContext{platform_,
                       state_,
                       *rtb1,
                       *rtb2,
                       [this] { return pickerFamily(*Combo1); },
                       [this] { return Combo2->currentText(); },
                       undoRTB_.get()};
}

void Form1::Undo_Click()
{
    EditContext c = editContext();
    orvello::Undo_Click(c);
}

void Form1::Redo_Click()
{
    EditContext c = editContext();
    orvello::Redo_Click(c);
}

void Form1::SelectAll_Click()
{
    EditContext c = editContext();
    orvello::SelectAll_Click(c);
}

void Form1::Cut_Click()
{
    EditContext c = editContext();
    orvello::Cut_Click(c);
}

void Form1::Copy_Click()
{
    EditContext c = editContext();
    orvello::Copy_Click(c);
}

void Form1::Paste_Click()
{
    EditContext c = editContext();
    orvello::Paste_Click(c);
}

void Form1::FindButton_Click()
{
    if (!form18_)
        form18_ = std::make_unique<Form18>(platform_, state_);
    EditContext c = editContext();
    orvello::FindButton_Click(c, *form18_);
}

void Form1::ReplaceButton_Click()
{
    if (!form19_)
        form19_ = std::make_unique<Form19>(platform_, state_);
    EditContext c = editContext();
    orvello::ReplaceButton_Click(c, *form19_);
}

// ---- closing ---------------------------------------------------------------------

bool Form1::editorTextEmpty() const
{
    return rtb1->doc().length() == 0;
}

void Form1::askSaveQuestion()
{
    if (!form17_)
        form17_ = std::make_unique<Form17>(platform_, state_);
    form17_->ask();
}

void Form1::saveSettings()
{
    const QString name = QString::fromLatin1(SettingsFileName);
    const QString before = state_.SettingsFolder;
    const SettingsSaveOutcome saved = saveSettingsKept(before, userFileFolder(paths_.configHome), state_.settings);
    state_.SettingsFolder = saved.folder;
    platform::MessageBoxRequest request;
    if (saved.moved) {
        // Said once: from here on the user's folder is the settings' place.
        request.title = QString::fromLatin1(SettingsMovedTitle);
        request.text = settingsMovedText(before + name, saved.refused.reason, saved.folder + name);
    } else {
        // A close that a failed script save stops writes the settings again at
        // the next close: one message per run is enough.
        if (saved.result || settingsFailureShown_)
            return;
        settingsFailureShown_ = true;
        request.title = QString::fromLatin1(SettingsNotSavedTitle);
        request.text = settingsNotSavedText(saved.folder + name, saved.result.reason);
    }
    request.buttons = platform::MessageButtons::Ok;
    request.icon = platform::MessageIcon::Exclamation;
    request.parent = this;
    platform_.dialogs.messageBox(request);
}

void Form1::saveScript()
{
    commands_.run(EditorCommand::SaveText);
}

void Form1::shutDown()
{
    closeState_ = CloseState::Done;
    form17_.reset();
    form18_.reset();
    form19_.reset();
    if (shutDownHook_)
        shutDownHook_();
}

void Form1::closeEvent(QCloseEvent* event)
{
    event->ignore();
    switch (closeState_) {
    case CloseState::Done:
        closeState_ = CloseState::Open;
        event->accept();
        return;
    case CloseState::Asking:
        // The question or the save dialog is open: only its answer ends the editor.
        return;
    case CloseState::Open:
        break;
    }
    const bool keysComing = event->spontaneous() && deferredClose_ && platform::KeyHandOff::keysOnTheirWay(*this);
    if (busy() || startingUp_ || keysComing) {
        // Served in the middle of a load or a save, the close would ask about
        // text half in, or about text that is being saved; in the middle of a
        // run's start, over a run that would go on without the editor; in the
        // middle of the start-up, before the program runs at all, which then
        // would run with no window; with keys typed before it still on their
        // way here, without them.
        deferClose();
        return;
    }
    if (!saveQuestionNeeded(state_, *this)) {
        if (closeEditor(state_, *this) == CloseOutcome::Closed) {
            closeState_ = CloseState::Open;
            event->accept();
        }
        return;
    }
    // No modal window may run inside a close event: while a widget is closing,
    // Qt accepts every further close of it (a window manager's, close(),
    // closeAllWindows, a quit) without asking, and the editor would go with
    // its text unsaved. So this close is declined and asks from the event loop.
    closeState_ = CloseState::Asking;
    QMetaObject::invokeMethod(this, &Form1::runClose, Qt::QueuedConnection);
}

void Form1::runBusy(const std::function<void()>& command)
{
    ++busy_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{busy_};
    command();
}

void Form1::closeWhenFree()
{
    if (deferredClose_)
        deferClose();
    else
        close();
}

void Form1::deferClose()
{
    if (!startedUp_) {
        // Nothing of the start-up waits for the operator any more: the
        // notice goes as its own close would take it.
        closeWaiting_ = true;
        if (notice_)
            notice_->close();
    }
    // With the question open, its answer decides.
    if (closeState_ == CloseState::Open && deferredClose_)
        deferredClose_();
}

void Form1::runClose()
{
    if (closeState_ != CloseState::Asking)
        return;
    if (closeEditor(state_, *this) == CloseOutcome::KeepOpen) {
        closeState_ = CloseState::Open;
        // As after every other command's dialog, the script takes the keys
        // again, not the control that asked for the close.
        activateWindow();
        focusEditor();
        return;
    }
    // The shut-down has run; the window goes unless its hook closed it already.
    if (closeState_ == CloseState::Done)
        close();
}

} // namespace orvello
