/*
 * Builds a fixed-size, application-modal tool window whose layout is given in twips, in which
 * font, size, text colour, screen colour and width choices are tried on a read-only preview. Each
 * control's signal passes its value to candidates_ and then either restyles the preview through
 * showCandidates or moves it through layOutPreview, so candidates_ holds the pending choices until
 * finish. run puts the stored width on the slider, shows the window and waits until closed_ is
 * set. finish(true) copies candidates_ into the settings, while finish(false), Esc and a close
 * from outside only set closed_.
 */
#include "setup/form12.h"

#include "button_design/button_design.h"
#include "platform/scroll_bars.h"
#include "platform/system/platform_services.h"
#include "setup/window_parts.h"
#include "vexel/vexel_button.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>

namespace orvello {

// tpp_ falls back to 15 when the screen reports zero or a negative twips-per-pixel value, which
// keeps every px conversion from dividing by zero.
Form12::Form12(platform::Platform& platform, AppState& state, const QStringList& fontNames,
               const QStringList& fontSizes, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , platform_(platform)
    , state_(state)
    , candidates_(state.settings, state.colorTable)
    , tpp_(state.screen.TwipsPerPixelX > 0 ? state.screen.TwipsPerPixelX : 15)
{
    setWindowModality(Qt::ApplicationModal);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(pal);
    // Kept at its design size in twips: not rescaled for the screen.
    auto px = [this](double twips) { return twips / tpp_; };
    // Converts the four twip values and rounds them through toRect; at tpp_ 15, rect(120, 840,
    // 4815, 5385) gives (8, 56, 321, 359).
    auto rect = [&](double l, double t, double w, double h) {
        return QRectF(px(l), px(t), px(w), px(h)).toRect();
    };
    // At tpp_ 15 the window is 521 by 472 pixels, because int() truncates 7815/15 and 7080/15.
    setFixedSize(int(px(7815)), int(px(7080)));

    Text1 = new QPlainTextEdit(this);
    Text1->setReadOnly(true);
    Text1->setGeometry(rect(120, 840, 4815, 5385));
    // preview_ keeps the unrounded rectangle, because layOutPreview passes it back into
    // previewRect as the base for each new place.
    preview_ = QRectF(px(120), px(840), px(4815), px(5385));

    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    // Its larger value stands at the left end.
    platform::reverseScrollBar(*HScroll1);
    // setRange takes the minimum first, so kWidthSliderRightEnd is the slider's minimum.
    HScroll1->setRange(setup::kWidthSliderRightEnd, setup::kWidthSliderLeftEnd);
    HScroll1->setSingleStep(4);
    HScroll1->setPageStep(32);
    HScroll1->setValue(setup::kWidthSliderDesignValue);
    HScroll1->setGeometry(rect(120, 6600, 4815, 255));
    // slider_ is the unrounded track rectangle that previewRect measures the slider value against.
    slider_ = QRectF(px(120), px(6600), px(4815), px(255));

    const platform::Color colourFace = platform::Color::fromRgb(224, 224, 224);
    SC1 = setup::makeFlatButton(this, QString(), 7.5, 2, colourFace);
    SC1->setGeometry(rect(5220, 1200, 615, 600));
    // Two rows of four buttons: i % 4 picks a column 600 twips apart and i < 4 picks the row, so i
    // = 5 lands at left 5820 and top 3600.
    for (int i = 0; i < 8; ++i) {
        auto* b = setup::makeFlatButton(this, QString(), 7.5, 2, colourFace);
        b->setGeometry(rect(5220 + 600 * (i % 4), i < 4 ? 3000 : 3600, 585, 570));
        TC[std::size_t(i)] = b;
    }
    // Swatches on the colour buttons.
    auto swatch = [](vexel::VexelButton* b, platform::Color c, bool screen) {
        // A screen swatch is a dark grey frame with the colour inset three pixels and a small grey
        // block below it. A text swatch is a grey square with a bold "A" outlined in black and
        // filled with the colour.
        QImage img(screen ? QSize(35, 36) : QSize(33, 32), QImage::Format_RGB32);
        img.fill(screen ? QColor(255, 0, 0) : QColor(224, 224, 224));
        QPainter p(&img);
        if (screen) {
            p.fillRect(QRect(3, 3, 29, 22), Qt::darkGray);
            p.fillRect(QRect(6, 6, 23, 16), c.toQColor());
            p.fillRect(QRect(14, 26, 7, 6), Qt::darkGray);
        } else {
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(28);
            f.setBold(true);
            QPainterPath path;
            path.addText(5, 28, f, QStringLiteral("A"));
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(c.toQColor());
            p.drawPath(path);
        }
        p.end();
        // Red on the screen swatch is see-through.
        if (screen) {
            // Only screen swatches get a mask, since only they are filled with red around the
            // drawing.
            b->control().setMaskColor(vexel::OleColor(0x0000FF));
            b->control().setUseMaskColor(true);
        }
        b->control().setPictureNormal(vexel::Picture::fromImage(img));
    };
    // colorTable[0] feeds the screen swatch and entries 8 to 15 feed the text buttons, so TC[i]
    // shows colorTable[8 + i].
    swatch(SC1, state_.colorTable[0], true);
    for (int i = 0; i < 8; ++i)
        swatch(TC[std::size_t(i)], state_.colorTable[std::size_t(8 + i)], false);

    QFont listFont(QStringLiteral("Arial"));
    listFont.setPointSizeF(8.25);
    listFont.setBold(true);
    Combo1 = new QComboBox(this);
    Combo1->setFont(listFont);
    Combo1->setGeometry(rect(5340, 4800, 2175, 330));
    Combo2 = new QComboBox(this);
    Combo2->setFont(listFont);
    Combo2->setGeometry(rect(5340, 5160, 2175, 330));

    Save = setup::makeFlatButton(this, QStringLiteral("Save And Exit"), 12.75);
    Save->setGeometry(rect(5160, 5760, 2535, 495));
    ExitButton = setup::makeFlatButton(this, QStringLiteral("Exit Without Saving"), 12.75);
    ExitButton->setGeometry(rect(5160, 6360, 2535, 495));

    // Load.
    if (state_.screen.ColorDepth <= 8) {
        // At 8-bit colour depth or less, both exit buttons switch to the flat look.
        useFlatLook(*Save);
        useFlatLook(*ExitButton);
    }
    // The preview is first placed for the slider's design value; run later moves it to the stored
    // width.
    layOutPreview(HScroll1->value());
    QStringList names = fontNames;
    // Only the local copy is sorted, so the caller's list keeps its order.
    names.sort(Qt::CaseInsensitive);
    Combo1->addItems(names);
    Combo2->addItems(fontSizes);
    // findText returns -1 when the stored name is not in the list, and setCurrentIndex(-1) leaves
    // the combo with no current item.
    Combo1->setCurrentIndex(Combo1->findText(state_.settings.EditorFontName));
    // The size is matched as exact text, so a stored size is selected only if it prints the same
    // way as a list entry.
    Combo2->setCurrentIndex(Combo2->findText(QString::number(state_.settings.EditorFontSize)));
    showCandidates();
    Text1->setPlainText(QString::fromLatin1(setup::kPreviewText));
    Text1->moveCursor(QTextCursor::Start);

    // activated is emitted only for a user's choice, not for the setCurrentIndex calls above, so
    // loading never calls pickFont or pickSize.
    connect(Combo1, &QComboBox::activated, this, [this](int i) {
        candidates_.pickFont(Combo1->itemText(i));
        showCandidates();
    });
    connect(Combo2, &QComboBox::activated, this, [this](int i) {
        candidates_.pickSize(Combo2->itemText(i));
        showCandidates();
    });
    for (int i = 0; i < 8; ++i)
        connect(TC[std::size_t(i)], &vexel::VexelButton::Click, this, [this, i] {
            // Button i picks text colour i + 1, the same entry whose swatch it shows.
            candidates_.pickTextColor(i + 1);
            showCandidates();
        });
    connect(SC1, &vexel::VexelButton::Click, this, [this] {
        candidates_.pickScreenColor();
        showCandidates();
    });
    // Moving the slider updates the candidate width and the preview's place, then returns focus to
    // the preview.
    auto slid = [this](int value) {
        candidates_.slide(value);
        layOutPreview(value);
        Text1->setFocus();
    };
    connect(HScroll1, &QScrollBar::valueChanged, this, slid);
    connect(HScroll1, &QScrollBar::sliderMoved, this, slid);
    connect(Save, &vexel::VexelButton::Click, this, [this] { finish(true); });
    connect(ExitButton, &vexel::VexelButton::Click, this, [this] { finish(false); });
    // Esc takes the same path as "Exit Without Saving".
    setup::previewEscape(*this, [this] { finish(false); });
    centreOnDialogArea(*this, platform_.screens);
}

// Each new place is derived from the slider track, the previous preview rectangle and the value
// narrowed to int16. It is stored unrounded so the next call builds on it, and rounded only for
// the widget.
void Form12::layOutPreview(int sliderValue)
{
    preview_ = setup::previewRect(slider_, preview_, std::int16_t(sliderValue));
    Text1->setGeometry(preview_.toRect());
}

// The screen colour becomes the Base role and the text colour the Text role. A size of zero or
// less keeps QFont's default size, and the cursor returns to the start so the preview shows its
// beginning.
void Form12::showCandidates()
{
    QPalette p = Text1->palette();
    p.setColor(QPalette::Base, candidates_.screenColor.toQColor());
    p.setColor(QPalette::Text, candidates_.textColor.toQColor());
    Text1->setPalette(p);
    QFont f(candidates_.fontName);
    if (candidates_.fontSize > 0)
        f.setPointSizeF(candidates_.fontSize);
    f.setHintingPreference(QFont::PreferNoHinting);
    Text1->setFont(f);
    Text1->moveCursor(QTextCursor::Start);
}

void Form12::run()
{
    // Activation: the width setting on the slider, which a width the slider
    // cannot show does not overwrite unless the operator moves it.
    {
        // The blocker keeps valueChanged from reaching slid, so placing the stored width does not
        // call candidates_.slide.
        const QSignalBlocker block(HScroll1);
        HScroll1->setValue(state_.settings.PrompterWidth);
    }
    // setValue clamps to the range, so the preview is laid out with the same clamp; a width beyond
    // the left end shows at kWidthSliderLeftEnd.
    layOutPreview(std::clamp<int>(state_.settings.PrompterWidth, setup::kWidthSliderRightEnd,
                                  setup::kWidthSliderLeftEnd));
    show();
    activateWindow();
    Save->setFocus();
    // Events are processed until an exit sets closed_.
    setup::waitUntilDone(platform_, [this] { return closed_; });
    hide();
}

void Form12::finish(bool save)
{
    // Repeated exits do nothing after the first, so a later Save cannot write the settings.
    if (closed_)
        return;
    // Only the save path writes the candidates into the settings.
    if (save)
        candidates_.save(state_.settings);
    closed_ = true;
}

void Form12::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The captions of the design, drawn in black on the grey.
    QPainter p(this);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    p.setPen(Qt::black);
    auto px = [this](double twips) { return int(twips / tpp_); };
    f.setPixelSize(20);
    p.setFont(f);
    // The title is centred across the window's full width; the other captions are placed by their
    // twip positions.
    p.drawText(QRect(0, px(150), width(), px(600)), Qt::AlignCenter,
               QStringLiteral("Default Editor Display Configuration"));
    f.setPixelSize(13);
    p.setFont(f);
    p.drawText(QRect(px(5220), px(900), px(2400), px(280)), Qt::AlignLeft, QStringLiteral("Screen Colors"));
    p.drawText(QRect(px(5220), px(2700), px(2400), px(280)), Qt::AlignLeft, QStringLiteral("Text Colors"));
    p.drawText(QRect(px(5340), px(4500), px(2400), px(280)), Qt::AlignLeft, QStringLiteral("Font Name/Size"));
    // One rectangle above the slider holds all three labels, aligned left, centre and right.
    const QRect above(px(120), px(6330), px(4815), px(260));
    p.drawText(above, Qt::AlignLeft, QStringLiteral("Min"));
    p.drawText(above, Qt::AlignHCenter, QStringLiteral("Editor/Prompter Width"));
    p.drawText(above, Qt::AlignRight, QStringLiteral("Max"));
}

void Form12::closeEvent(QCloseEvent* event)
{
    // Closed from outside: nothing is stored.
    finish(false);
    // Ignoring the event keeps the widget open; run hides it once closed_ has stopped the wait.
    event->ignore();
}

} // namespace orvello
