#include "documents/form31.h"

#include <QGuiApplication>
#include <QLabel>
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
}

void Form31::showWith(const QString& caption)
{
    if (!placed_) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->geometry();
            move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
        }
        placed_ = true;
    }
    show();
    Label1->setText(caption);
    repaint();
}

} // namespace documents
