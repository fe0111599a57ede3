#pragma once

#include "vexel/vexel_host.h"
#include "vexel/vexel_types.h"

#include <QRect>
#include <QRegion>

#include <memory>

namespace vexel {

// The scheme colour set: every colour the control draws with.
struct SchemeColors {
    platform::Color FaceColor;
    platform::Color LightColor;
    platform::Color HighlightColor;
    platform::Color ShadowColor;
    platform::Color DarkShadowColor;
    platform::Color CaptionColor;
    platform::Color CaptionOverColor;
    platform::Color SelectionColor;
    platform::Color SelectionLightColor;
    platform::Color MaskColorRgb;
    platform::Color ShadeBaseColor;
};

// The Vexel button control without a window: its properties, its state and
// its painting onto its own surface. A host forwards its window's
// notifications (the On... members) and receives the events through VexelHost.
class VEXEL_EXPORT Vexel {
public:
    // `host` must outlive the control; nullptr uses a host that does nothing.
    explicit Vexel(VexelHost* host = nullptr);
    Vexel(const Vexel&) = delete;
    Vexel& operator=(const Vexel&) = delete;
    ~Vexel();

    // ---- Properties -------------------------------------------------------
    OleColor BackColor() const;
    void setBackColor(OleColor value);
    OleColor BackOver() const;
    void setBackOver(OleColor value);
    OleColor ForeColor() const;
    void setForeColor(OleColor value);
    OleColor ForeOver() const;
    void setForeOver(OleColor value);
    OleColor MaskColor() const;
    void setMaskColor(OleColor value);
    int ButtonType() const;
    void setButtonType(int value);
    QString Caption() const;
    void setCaption(const QString& value);
    bool Enabled() const;
    void setEnabled(bool value);
    FontPtr Font() const;
    void setFont(FontPtr value);
    bool FontBold() const;
    void setFontBold(bool value);
    bool FontItalic() const;
    void setFontItalic(bool value);
    bool FontUnderline() const;
    void setFontUnderline(bool value);
    short FontSize() const;
    void setFontSize(short value);
    QString FontName() const;
    void setFontName(const QString& value);
    int ColorScheme() const;
    void setColorScheme(int value);
    bool ShowFocusRect() const;
    void setShowFocusRect(bool value);
    int MousePointer() const;
    void setMousePointer(int value);
    PicturePtr MouseIcon() const;
    void setMouseIcon(PicturePtr value);
    bool HandPointer() const;
    void setHandPointer(bool value);
    bool SoftBevel() const;
    void setSoftBevel(bool value);
    PicturePtr PictureNormal() const;
    void setPictureNormal(PicturePtr value);
    PicturePtr PictureOver() const;
    void setPictureOver(PicturePtr value);
    int PicturePosition() const;
    void setPicturePosition(int value);
    bool UseMaskColor() const;
    void setUseMaskColor(bool value);
    bool UseGreyscale() const;
    void setUseGreyscale(bool value);
    int SpecialEffect() const;
    void setSpecialEffect(int value);
    bool CheckBoxBehaviour() const;
    void setCheckBoxBehaviour(bool value);
    bool Value() const;
    void setValue(bool value);
    static QString Version();

    // ---- Methods ----------------------------------------------------------
    void DisableRefresh();
    void Refresh();

    // ---- Stored design ----------------------------------------------------
    // A newly placed button.
    void InitProperties();
    // Reads every stored name. A value that cannot be converted takes the
    // property's default and the read goes on; the names of such values are
    // returned so the host can report them.
    QStringList ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // ---- Notifications from the host window --------------------------------
    void OnResize(int width, int height);
    void OnShow();
    void OnHide();
    void OnTerminate();
    void OnAmbientChanged();
    void OnGotFocus();
    void OnLostFocus();
    // Button: 1 left, 2 right, 4 middle (combinations add); Shift: 1 Shift, 2 Ctrl, 4 Alt.
    void OnMouseDown(short Button, short Shift, float X, float Y);
    void OnMouseMove(short Button, short Shift, float X, float Y);
    void OnMouseUp(short Button, short Shift, float X, float Y);
    // A button pressed and released over the control.
    void OnClick();
    // In place of the second press of a double click.
    void OnDblClick();
    void OnKeyDown(short KeyCode, short Shift);
    void OnKeyPress(short KeyAscii);
    void OnKeyUp(short KeyCode, short Shift);
    void OnAccessKeyPress();
    void OverTimerTick();

    // ---- State ------------------------------------------------------------
    int PaintState() const;
    QString PaintedCaption() const;
    bool Showing() const;
    bool Hovered() const;
    bool HasFocus() const;
    int LastButton() const;
    int LastKey() const;
    int ClientWidth() const;
    int ClientHeight() const;
    QRect InnerRect() const;
    QRegion WindowRegion() const;
    QChar AccessKey() const; // null when there is none
    const SchemeColors& Scheme() const;
    QRect CaptionRect() const;
    QRect PressedCaptionRect() const;
    int CaptionWidth() const;
    int CaptionHeight() const;
    int LastCaptionMode() const;
    int PictureWidth() const;
    int PictureHeight() const;
    int PictureLeft() const;
    int PictureTop() const;
    bool IsCursorOver() const;
    // The control's image, kept between paints.
    const platform::Surface& surface() const;
    // Number of paints actually drawn (those not skipped).
    int paintCount() const;

    // ---- Drawing and colour rules -----------------------------------------
    void ComputeSchemeColors();
    platform::Color ShiftColor(platform::Color colour, int amount, bool relative) const;
    static platform::Color LightenColor(platform::Color colour, int k);
    static platform::Color TranslateColor(OleColor colour);
    // The classic system colour of an index; black for an unknown index.
    static platform::Color SystemColor(int index);
    // The window region of a look for a client size.
    static QRegion BuildWindowRegion(int buttonType, int width, int height);
    void LayoutCaption();
    void PaintButton(int state, bool force);
    void setTextService(std::shared_ptr<TextService> service);
    // Points and pixels for fonts and pictures; the screen's resolution.
    void setDpi(int dpi);

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace vexel
