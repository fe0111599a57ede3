#include "documents/form31.h"

#include "editor/input_hold.h"
#include "platform/system/screens.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <utility>

namespace documents {

Form31::Form31(platform::Screens* screens, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , screens_(screens)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    // 4725 × 750 twips at 15 twips per pixel.
    setFixedSize(315, 50);
    Label1 = new QLabel(QStringLiteral("Converting File."), this);
    Label1->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(18);
    f.setBold(true);
    Label1->setFont(f);
    Label1->setGeometry(2, 2, width() - 4, height() - 4);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setGeometry((width() - 90) / 2, 50, 90, 28);
    // Only a click presses it: with the keyboard it would take a Space or an
    // Enter typed on for the editor as a Cancel.
    CancelButton->setFocusPolicy(Qt::NoFocus);
    CancelButton->setAutoDefault(false);
    CancelButton->hide();
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        if (onCancel_)
            onCancel_();
    });
}

Form31::~Form31() = default;

void Form31::place()
{
    if (!placed_) {
        if (screens_) {
            platform::centreOnDialogArea(*this, *screens_);
        } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->geometry();
            move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
        }
        placed_ = true;
    }
}

void Form31::setCancellable(bool on)
{
    if (on != !CancelButton->isHidden()) {
        setFixedSize(315, on ? 86 : 50);
        CancelButton->setVisible(on);
    }
    if (!on) {
        releaseOtherWindows();
        return;
    }
    if (holding_)
        return;
    holding_ = true;
    // Not Qt's modality, which a window takes only when it is shown: the
    // box would have to go away and come back.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            holds_.push_back(std::make_unique<orvello::InputHold>(*window));
    // After the holds, so that Esc reaches this filter before theirs.
    QCoreApplication::instance()->installEventFilter(this);
}

void Form31::releaseOtherWindows()
{
    QCoreApplication::instance()->removeEventFilter(this);
    holds_.clear();
    holding_ = false;
}

void Form31::showBox()
{
    if (!isVisible()) {
        QWidget* active = QApplication::activeWindow();
        keyboardOwner_ = active != this ? active : nullptr;
    }
    place();
    show();
}

// The editor would otherwise wait for the desktop to hand it the keyboard
// back, which a window manager does when it gets round to it, and a bare X
// server never does.
void Form31::handBackKeyboard()
{
    QWidget* owner = std::exchange(keyboardOwner_, nullptr);
    const QWidget* active = QApplication::activeWindow();
    if (owner && owner->isVisible() && (!active || active == this))
        owner->activateWindow();
}

void Form31::showWith(const QString& caption)
{
    onCancel_ = nullptr;
    setCancellable(false);
    showBox();
    caption_ = caption;
    Label1->setText(caption);
    repaint();
}

void Form31::showCancellable(const QString& caption, std::function<void()> onCancel)
{
    setCancellable(true);
    onCancel_ = std::move(onCancel);
    CancelButton->setEnabled(true);
    showBox();
    activateWindow();
    caption_ = caption;
    Label1->setText(caption);
    repaint();
}

void Form31::setProgress(int percent)
{
    Label1->setText(QStringLiteral("%1 %2%").arg(caption_).arg(percent));
    repaint();
}

void Form31::disableCancel()
{
    onCancel_ = nullptr;
    CancelButton->setEnabled(false);
}

bool Form31::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && onCancel_) {
        onCancel_();
        return true;
    }
    // The box has the keyboard, but no key of its own but Esc: the rest are
    // dropped, as the other windows drop theirs.
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride
                     || type == QEvent::Shortcut;
    if (key && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form31::hideEvent(QHideEvent* event)
{
    onCancel_ = nullptr;
    releaseOtherWindows();
    QWidget::hideEvent(event);
    handBackKeyboard();
    if (onHidden_)
        onHidden_();
}

} // namespace documents
