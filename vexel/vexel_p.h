#pragma once

#include "vexel/vexel.h"

#include "platform/surface/surface.h"

#include <memory>

namespace vexel {

struct VEXEL_HIDDEN Vexel::Private {
    explicit Private(Vexel* q, VexelHost* host);

    Vexel* q;
    VexelHost* host;
    VexelHost nullHost;
    // Expires when the control is destroyed: lets a handler that raised an
    // event find out whether the host's handler destroyed the control.
    std::shared_ptr<char> alive = std::make_shared<char>();

    // Properties.
    OleColor backColor = 0;
    OleColor backOver = 0;
    OleColor foreColor = 0;
    OleColor foreOver = 0;
    OleColor maskColor = 0;
    int buttonType = 0;
    QString caption;
    bool enabled = false;
    FontPtr font = std::make_shared<platform::FontSpec>();
    int colorScheme = 0;
    bool showFocusRect = false;
    int mousePointer = 0;
    PicturePtr mouseIcon;
    bool handPointer = false;
    bool softBevel = false;
    PicturePtr pictureNormal;
    PicturePtr pictureOver;
    int picturePosition = 0;
    bool useMaskColor = false;
    bool useGreyscale = false;
    int specialEffect = 0;
    bool checkBoxBehaviour = false;
    bool value = false;

    // Instance state.
    int paintState = 0;
    QString paintedCaption;
    bool showing = true;
    bool hovered = false;
    bool hasFocus = false;
    int lastButton = 0;
    int lastKey = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    QRect innerRect;
    QRegion windowRegion;
    QChar accessKey;
    SchemeColors scheme{};
    SchemeColors hoverScheme{};
    // The set a paint draws with: `scheme`, or `hoverScheme` while a Custom
    // button is hovered.
    SchemeColors* paint = &scheme;
    QRect captionRect;
    QRect pressedCaptionRect;
    int captionWidth = 0;
    int captionHeight = 0;
    int lastCaptionMode = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int pictureLeft = 0;
    int pictureTop = 0;
    int paintCount = 0;
    int dpi = 96;
    QImage background; // the container's pixels for the "Transparent" look
    bool overTimerRunning = false;
    bool capturingBackground = false;

    platform::Surface surface;
    std::shared_ptr<TextService> text = defaultTextService();

    // Notifies the host that a stored property changed.
    void changed(const char* storedName) { host->propertyChanged(QString::fromLatin1(storedName)); }
    // Repaint after a property change: forced, in the last painted state or up.
    void repaintLast() { q->PaintButton(paintState, true); }
    void repaintUp() { q->PaintButton(0, true); }
    void applyFont() { surface.setFont(*font); }
    // The scheme colour set for a face colour property.
    void computeScheme(SchemeColors& s, OleColor back) const;
    void setAccessKeyFromCaption();
    // Lays the caption out with the surface's current font.
    void layoutCaption();
    void measurePicture();
    void placePicture();
    void resizeHandling();
    void captureBackground();
    void overTimer(bool on);
    // Click handling shared by the mouse, Space and the access key.
    void click();

    // Painting.
    void drawLook(int state);
    void drawCaption(int mode);
    void drawCaptionEffect(const QRect& rect);
    void drawContent(int state);
    void drawPictureEffect(int offset, const PicturePtr& picture);
    void blitPicture(int x, int y, int w, int h, const PicturePtr& picture, platform::Color mask,
                     int silhouette, bool darkOnly, bool greyscale, bool fade);
    void fill(int x, int y, int w, int h, platform::Color c);
    void frame(int x, int y, int w, int h, platform::Color c);
    void line(int x1, int y1, int x2, int y2, platform::Color c);
    void pixel(int x, int y, platform::Color c);
    void bevel(platform::Color c1, platform::Color c2, platform::Color c3, platform::Color c4, int inset,
               bool outerOnly);
    void ellipse(int x, int y, int w, int h, platform::Color pen, platform::Color brush);
    void focus();
    void javaFocus();
    platform::Color shift(platform::Color c, int amount) const { return q->ShiftColor(c, amount, false); }
    platform::Color rshift(platform::Color c, int amount) const { return q->ShiftColor(c, amount, true); }
};

// Rounds to the nearest integer, halves to the even neighbour.
int roundHalfEven(double v);

// A Qt font as the control's font; one sized in pixels only gets the
// ambient default size, 8.25 points.
platform::FontSpec fontSpecOf(const QFont& f);

} // namespace vexel
