#include "documents/form31.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace documents {

Form31::Form31(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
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
    CancelButton->hide();
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        if (onCancel_)
            onCancel_();
    });
}

void Form31::place()
{
    if (!placed_) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->geometry();
            move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
        }
        placed_ = true;
    }
}

void Form31::setCancellable(bool on)
{
    if (on == CancelButton->isVisible() && on == (windowModality() == Qt::ApplicationModal))
        return;
    // Modality is taken when the window is shown.
    const bool wasVisible = isVisible();
    if (wasVisible)
        QWidget::setVisible(false);
    setWindowModality(on ? Qt::ApplicationModal : Qt::NonModal);
    setFixedSize(315, on ? 86 : 50);
    CancelButton->setVisible(on);
    if (wasVisible)
        QWidget::setVisible(true);
}

void Form31::showWith(const QString& caption)
{
    onCancel_ = nullptr;
    setCancellable(false);
    place();
    show();
    caption_ = caption;
    Label1->setText(caption);
    repaint();
}

void Form31::showCancellable(const QString& caption, std::function<void()> onCancel)
{
    setCancellable(true); // may hide and show again, which drops a handler
    onCancel_ = std::move(onCancel);
    CancelButton->setEnabled(true);
    place();
    show();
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

void Form31::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && onCancel_) {
        onCancel_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form31::hideEvent(QHideEvent* event)
{
    onCancel_ = nullptr;
    QWidget::hideEvent(event);
}

} // namespace documents
