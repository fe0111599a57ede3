/*
 * Tests the serial caption settings: six value lists indexed from 1 that clamp and wrap, an On/Off
 * status that reads On only at 1, and a code editor that writes only to the code it opened.
 */
#include "setup/caption_settings.h"

#include <gtest/gtest.h>

namespace orvello::setup {
namespace {

TEST(CaptionSettings, EmptySettingsShowFirstEntriesAndBecomeOne)
{
    // Clamping brings every list's index in a default Settings to 1, the first entry of each list.
    Settings s;
    clampCaptionIndices(s);
    EXPECT_EQ(captionStatusText(s), "Off");
    QStringList shown;
    for (int l = 0; l < kCaptionLists; ++l) {
        EXPECT_EQ(captionIndex(s, CaptionList(l)), 1);
        shown << captionListText(CaptionList(l), captionIndex(s, CaptionList(l)));
    }
    EXPECT_EQ(shown, (QStringList{"COM 1:", "110", "None", "5", "1", "None"}));
}

TEST(CaptionSettings, SteppingPastTheLastWraps)
{
    // Each tuple gives a list, its last index, that entry's text and the text after one more step,
    // which wraps back to index 1.
    const std::tuple<CaptionList, int, const char*, const char*> cases[] = {
        {CaptionList::Port, 10, "COM 10:", "COM 1:"},   {CaptionList::Speed, 13, "921600", "110"},
        {CaptionList::Parity, 5, "Space", "None"},      {CaptionList::DataBits, 4, "8", "5"},
        {CaptionList::StopBits, 3, "2", "1"},           {CaptionList::Flow, 4, "RTS + Xon/Xoff", "None"},
    };
    for (auto [list, last, lastText, next] : cases) {
        Settings s;
        captionIndex(s, list) = std::int16_t(last);
        EXPECT_EQ(captionListText(list, last), QString::fromLatin1(lastText));
        EXPECT_EQ(stepCaptionList(s, list), QString::fromLatin1(next));
        EXPECT_EQ(captionIndex(s, list), 1);
    }
}

TEST(CaptionSettings, OutOfRangeIndexIsClampedThenStepped)
{
    Settings s;
    // An index past the end clamps to the last one, so Flow's 7 becomes 4, and the next step wraps
    // to None.
    s.CCFlow = 7;
    clampCaptionIndices(s);
    EXPECT_EQ(s.CCFlow, 4);
    EXPECT_EQ(captionListText(CaptionList::Flow, s.CCFlow), "RTS + Xon/Xoff");
    EXPECT_EQ(stepCaptionList(s, CaptionList::Flow), "None");

    s.CCSpeed = -4;
    EXPECT_EQ(stepCaptionList(s, CaptionList::Speed), "300") << "clamped to 1, then one step";
}

TEST(CaptionSettings, StatusIsOnOnlyAtOne)
{
    Settings s;
    s.CCActive = 5;
    EXPECT_EQ(captionStatusText(s), "Off");
    toggleCaptionActive(s);
    EXPECT_EQ(s.CCActive, 1);
    EXPECT_EQ(captionStatusText(s), "On");
    toggleCaptionActive(s);
    EXPECT_EQ(s.CCActive, 0);
}

TEST(CaptionSettings, CodeEditorDropsUnsavedEditsAndKeepsCaretNotation)
{
    // Opening with 0 edits the start code and opening with 4 edits the reset code; after close,
    // save is refused and changes nothing; saved text stays in caret notation, "^M" as two
    // characters, and saving closes the editor.
    Settings s;
    s.CCStartCode = "^A";
    CaptionCodeEditor editor;
    EXPECT_EQ(editor.open(s, 0), "^A");
    editor.close(); // another button
    EXPECT_FALSE(editor.save(s, "typed"));
    EXPECT_EQ(s.CCStartCode, "^A");

    editor.open(s, 4);
    EXPECT_TRUE(editor.save(s, "^M"));
    EXPECT_EQ(s.CCResetCode.size(), 2);
    EXPECT_EQ(s.CCResetCode, "^M");
    EXPECT_EQ(editor.openCode(), std::nullopt);
}

} // namespace
} // namespace orvello::setup
