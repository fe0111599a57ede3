#pragma once

#include <cstdint>
#include <functional>

namespace orvello {

// Appearance settings as the program keeps them. On this platform they are
// the program's own: font smoothing and its type decide how the prompter
// renders its text (1 standard, 2 subpixel, 0 none); the desktop's settings
// are never changed, so a run that ends abnormally leaves nothing altered.
class ClsAppearanceEffects {
public:
    struct Values {
        bool DropShadows = true;
        bool DragFullWindows = true;
        bool FontSmoothing = true;
        std::int32_t FontSmoothingType = 1;
        bool MinRestoreAnimations = true;
        bool MenuAnimation = true;
        bool CursorShadow = true;
        bool MenuFade = true;
        bool KeyboardCues = false;
        bool UIEffects = true;
    };

    explicit ClsAppearanceEffects(Values& values) : v_(values) {}

    bool SendChange() const { return SendChangeFlags != 0; }
    void SendChange(bool on) { SendChangeFlags = on ? 3 : 0; }

    bool DropShadows() const { return v_.DropShadows; }
    void DropShadows(bool on) { v_.DropShadows = on; }
    bool DragFullWindows() const { return v_.DragFullWindows; }
    void DragFullWindows(bool on) { v_.DragFullWindows = on; }
    bool FontSmoothing() const { return v_.FontSmoothing; }
    void FontSmoothing(bool on) { v_.FontSmoothing = on; }
    std::int32_t FontSmoothingType() const { return v_.FontSmoothingType; }
    // A type other than 0 switches smoothing on first.
    void FontSmoothingType(std::int32_t type)
    {
        if (type != 0)
            FontSmoothing(true);
        v_.FontSmoothingType = type;
    }
    bool MinRestoreAnimations() const { return v_.MinRestoreAnimations; }
    void MinRestoreAnimations(bool on) { v_.MinRestoreAnimations = on; }
    bool MenuAnimation() const { return v_.MenuAnimation; }
    void MenuAnimation(bool on) { v_.MenuAnimation = on; }
    bool CursorShadow() const { return v_.CursorShadow; }
    void CursorShadow(bool on) { v_.CursorShadow = on; }
    bool MenuFade() const { return v_.MenuFade; }
    // Fading needs menu animation, whatever the new fade value.
    void MenuFade(bool on)
    {
        MenuAnimation(true);
        v_.MenuFade = on;
    }
    bool KeyboardCues() const { return v_.KeyboardCues; }
    void KeyboardCues(bool on) { v_.KeyboardCues = on; }
    bool UIEffects() const { return v_.UIEffects; }
    void UIEffects(bool on) { v_.UIEffects = on; }

    std::int32_t SendChangeFlags = 3;

private:
    Values& v_;
};

} // namespace orvello
