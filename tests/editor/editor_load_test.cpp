/*
 * Drives runEditorLoad, the editor's start-up sequence, against FakeWindow. FakeWindow implements
 * EditorLoadActions, logs the name of each step and keeps what it was given. The tests check the
 * order of those steps, the settings and folders left in AppState, and the layout and zoom passed
 * to the window. They also check how a stored two-display arrangement is compared with the
 * displays the fake reports. Settings come either from nothing, in a fresh temporary folder, or
 * from a file written beforehand with saveSettings.
 */
#include "editor/editor_load.h"
#include "shared_state/display_geometry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace orvello;

namespace {

// The editor window as the start-up sees it; records what was asked of it.
class FakeWindow : public EditorLoadActions {
public:
    explicit FakeWindow(AppState& state) : state_(state) {}

    // These are the answers the window gives the start-up; tests change them before the run.
    QSize screen{1366, 768};
    int colorDepth = 32;
    std::vector<DisplayRect> displays{{0, 0, 1366, 768}};
    bool noticeTicksIgnore = false;

    // Holds the names of the actions, in the order the load asked for them.
    std::vector<std::string> calls;
    ToolbarLayout toolbar;
    EditorBodyLayout body;
    QRectF editorBox;
    std::vector<int> sliderValues;
    int sliderWidest = kSliderWidest;
    EditorZoom zoom;
    EditorAppearance appearance;
    DisplayRect placedOn;
    QString messageTitle;

    void useFlatButtons() override { calls.push_back("flat"); }
    void createUndoTracker() override { calls.push_back("undo"); }
    QSize editorScreenSize() override { return screen; }
    int fontNameBoxHeight() override { return 24; }
    int fontSizeBoxHeight() override { return 23; }
    QSizeF widthCaptionSize(double) override { return QSizeF(150, 15); }
    void applyLayout(const ToolbarLayout& t, const EditorBodyLayout& b) override
    {
        calls.push_back("layout");
        toolbar = t;
        body = b;
        editorBox = b.rtb1;
    }
    void getMonitorRect(int n, DisplayRect& rect) override
    {
        // Display numbers are 1-based, and an unknown number leaves rect unchanged.
        if (n >= 1 && n <= int(displays.size()))
            rect = displays[size_t(n - 1)];
    }
    // The displays found are the screens.
    bool display2Missing(const DisplayRect& display2) override
    {
        ScreenLayout screens;
        for (const DisplayRect& d : displays)
            screens.monitors.push_back(toQRect(d));
        // The first display acts as the primary screen.
        screens.primary = screens.monitors.front();
        return orvello::display2Missing(display2, {}, screens);
    }
    void placeOnDisplay(const DisplayRect& rect) override
    {
        calls.push_back("place");
        placedOn = rect;
    }
    void setTooltips() override { calls.push_back("tooltips"); }
    void fillFontSizes() override { calls.push_back("sizes"); }
    void drawShadows() override { calls.push_back("shadows"); }
    void setSliderValue(int v) override
    {
        calls.push_back("slider");
        sliderValues.push_back(v);
        // Moves the editor box the same way the width slider does, so editorBox holds the box
        // after each value the load sets.
        editorBox = onWidthSliderChanged(state_, v, editorBox);
    }
    void setSliderWidest(int v) override
    {
        calls.push_back("widest");
        sliderWidest = v;
    }
    void closeStartWindow() override { calls.push_back("close start"); }
    int screenColorDepth() override { return colorDepth; }
    void setEditorZoom(const EditorZoom& z) override
    {
        calls.push_back("zoom");
        zoom = z;
    }
    void applyAppearance(const EditorAppearance& a) override
    {
        calls.push_back("appearance");
        appearance = a;
    }
    void loadMenuIcons() override { calls.push_back("icons"); }
    void showWindow(bool) override { calls.push_back("show"); }
    void showTwoDisplayNotice() override
    {
        calls.push_back("notice");
        // With noticeTicksIgnore set, the notice acts as if its box were ticked and writes
        // IgnoreTwoDisplayNotice into the settings.
        if (noticeTicksIgnore)
            state_.settings.IgnoreTwoDisplayNotice = 1;
    }
    void showCriticalMessage(const QString& title, const QString&) override
    {
        calls.push_back("message");
        messageTitle = title;
    }

private:
    AppState& state_;
};

} // namespace

TEST(EditorLoad, FirstStartWithoutASettingsFile)
{
    QTemporaryDir dir;
    AppState state;
    FakeWindow window(state);
    // A fresh folder has no settings file, so defaults are used and the result is Missing.
    const SettingsLoadResult result =
        runEditorLoad(state, window, {dir.path(), dir.filePath(QStringLiteral("config"))});

    EXPECT_EQ(result, SettingsLoadResult::Missing);
    // The full step order on a first start, with the two-display notice last, after the window is
    // shown.
    const std::vector<std::string> order = {
        "undo", "layout", "place", "tooltips", "sizes", "shadows", "slider", "close start",
        "zoom", "appearance", "icons", "show", "notice"};
    EXPECT_EQ(window.calls, order);
    EXPECT_EQ(state.AppFolder, dir.path() + u'/');
    EXPECT_EQ(state.SettingsFolder, dir.path() + u'/');
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("orvellolite.ini")))) << "written at close only";

    EXPECT_EQ(state.settings.EditorFontSize, 26);
    EXPECT_EQ(state.settings.CueArrowTop, 337);
    EXPECT_EQ(state.settings.DefaultScriptFolder, dir.path() + QStringLiteral("/Scripts/"));
    EXPECT_EQ(state.run.ScrollStep, 1);
    // 1366 / 640 = 2.134375. The 47-wide buttons match the 1366 row of the toolbar tests, and the
    // font-name box takes the window's 24-pixel height.
    EXPECT_DOUBLE_EQ(state.screen.ScaleX, 2.134375);
    EXPECT_EQ(window.toolbar.ToolbarButtonWidth, 47);
    EXPECT_EQ(window.toolbar.rect(EditorCommand::FontName).height(), 24);
    EXPECT_EQ(window.body.Label2.size(), QSizeF(150, 15));
    EXPECT_EQ(window.placedOn, (DisplayRect{0, 0, 1366, 768}));
    // 20 × 2.134375 = 42.69, which rounds to 43.
    EXPECT_EQ(window.zoom, (EditorZoom{43, 10}));
    EXPECT_EQ(window.appearance.fontName, QStringLiteral("Arial"));
    // The slider starts at 12. That places the box at 12 × 2.134375 / 2 = 12.8 with a width of
    // (640 − 12) × 2.134375 = 1340.39, cut to 12 and 1340.
    EXPECT_EQ(window.sliderValues, std::vector<int>{12});
    EXPECT_EQ(state.settings.PrompterWidth, 12);
    EXPECT_EQ(window.editorBox, QRectF(12, 35, 1340, 599.6)); // 12.80625 and 1340.3875, whole parts
    EXPECT_EQ(state.colorTable[9], platform::Color::fromRgb(0, 0, 255));
    EXPECT_EQ(state.editor.ScriptDirty, 0);
    EXPECT_EQ(state.dialog.TwoDisplayNoticeDone, 1);
}

TEST(EditorLoad, EightBitScreenGetsFlatButtonsAndColourDepthIsMeasuredAgain)
{
    QTemporaryDir dir;
    AppState state;
    // The depth stored before the run is 8 and the window reports 16. Flat buttons come first, and
    // afterwards the depth is read again from the window.
    state.screen.ColorDepth = 8;
    FakeWindow window(state);
    window.colorDepth = 16;
    runEditorLoad(state, window, {dir.path(), dir.path()});
    ASSERT_FALSE(window.calls.empty());
    EXPECT_EQ(window.calls.front(), "flat");
    EXPECT_EQ(state.screen.ColorDepth, 16);
}

TEST(EditorLoad, TwoDisplaysSetUp)
{
    struct Case {
        const char* what;
        std::vector<DisplayRect> displays;
        std::int16_t ignoreNotice;
        std::vector<std::string> tail; // the calls after "show"
        std::vector<int> sliderValues;
        int widest;
    } cases[] = {
        {"display 2 narrower", {{0, 0, 1920, 1080}, {1920, 0, 1024, 768}}, 1, {"slider", "widest"},
         {12, 317}, 317},
        {"display 2 missing", {{0, 0, 1920, 1080}}, 0, {"notice", "message"}, {12}, 12},
        {"display 2 as wide", {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}}, 1, {}, {12}, 12},
    };
    // With a 1920-wide screen ScaleX is 3.0. A 1024-wide display 2 makes the load set the slider
    // again to 317 and cap it there, as checkDisplay2 gives. A missing display 2 shows the notice,
    // because the ignore flag is 0, and then an error. An equally wide display needs nothing.
    for (const Case& c : cases) {
        QTemporaryDir dir;
        Settings stored;
        setDefaultSettings(stored, {1080, dir.path()}, 26);
        stored.DisplayMode = 4;
        stored.IgnoreTwoDisplayNotice = c.ignoreNotice;
        ASSERT_TRUE(saveSettings(dir.filePath(QStringLiteral("orvellolite.ini")), stored));

        AppState state;
        // Starts from a rectangle that differs from every display in the cases.
        state.MonitorRect = {5, 5, 5, 5};
        FakeWindow window(state);
        window.screen = QSize(1920, 1080);
        window.displays = c.displays;
        EXPECT_EQ(runEditorLoad(state, window, {dir.path(), dir.path()}), SettingsLoadResult::Read);

        // Only the calls after "show" are compared; the first test covers the steps before it.
        const auto show = std::find(window.calls.begin(), window.calls.end(), "show");
        EXPECT_EQ(std::vector<std::string>(show + 1, window.calls.end()), c.tail) << c.what;
        EXPECT_EQ(window.sliderValues, c.sliderValues) << c.what;
        EXPECT_EQ(window.sliderWidest, c.widest) << c.what;
        // The stored width follows the last slider value that was set.
        EXPECT_EQ(state.settings.PrompterWidth, c.sliderValues.back()) << c.what;
        EXPECT_EQ(state.settings.DisplayMode, 4) << c.what;
        if (c.displays.size() == 1) {
            EXPECT_EQ(window.messageTitle, QStringLiteral("Display 2 Not Available"));
        }
    }
}

// No prompter window serves another arrangement: F1 and Start would do
// nothing. It is read as one display, and written back so at the next save.
TEST(EditorLoad, AnUnknownDisplayArrangementIsReadAsOneDisplay)
{
    // Stored modes 0, 1 and 4 are kept. Every other value, including a negative one and the 16-bit
    // maximum, reads as 0.
    for (auto [stored, read] : {std::pair{0, 0}, {1, 1}, {4, 4}, {2, 0}, {3, 0}, {5, 0}, {7, 0}, {-1, 0}, {32767, 0}}) {
        QTemporaryDir dir;
        Settings s;
        setDefaultSettings(s, {1080, dir.path()}, 26);
        s.DisplayMode = std::int16_t(stored);
        s.IgnoreTwoDisplayNotice = 1;
        ASSERT_TRUE(saveSettings(dir.filePath(QStringLiteral("orvellolite.ini")), s));

        AppState state;
        FakeWindow window(state);
        ASSERT_EQ(runEditorLoad(state, window, {dir.path(), dir.path()}), SettingsLoadResult::Read);
        EXPECT_EQ(state.settings.DisplayMode, read) << stored;
        // The seventh line of the formatted settings holds the mode, written as a space, the
        // number, a space and a carriage return.
        EXPECT_EQ(formatSettings(state.settings).split('\n')[6], QByteArray(" ") + QByteArray::number(read) + " \r")
            << stored;
        // Outside mode 4, no display-2 error message may appear.
        if (read != 4) {
            EXPECT_TRUE(window.messageTitle.isEmpty()) << stored;
        }
    }
}

TEST(EditorLoad, AReadOnlyProgramFolderKeepsTheSettingsInTheUsersConfig)
{
    QTemporaryDir dir;
    AppState state;
    FakeWindow window(state);
    // The program folder does not exist, so the settings go into the config folder given second,
    // under an orvellolite subfolder that the load creates.
    const QString missing = dir.filePath(QStringLiteral("Not/There"));
    runEditorLoad(state, window, {missing, dir.filePath(QStringLiteral("cfg"))});
    EXPECT_EQ(state.AppFolder, missing + u'/');
    EXPECT_EQ(state.SettingsFolder, dir.filePath(QStringLiteral("cfg/orvellolite/")));
    EXPECT_TRUE(QDir(state.SettingsFolder).exists());
}
