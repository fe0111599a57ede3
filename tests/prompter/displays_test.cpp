// Runs on one 3840 x 1080 offscreen screen (its CMake test configures it): a
// desktop spanning two 1920 x 1080 displays, which only the command line
// tells apart.

#include "platform/richedit/richedit.h"
#include "platform/system/platform_services.h"
#include "platform/system/screens.h"
#include "prompter/form4.h"
#include "prompter/speaker_script.h"
#include "prompter/start_prompter.h"
#include "prompter_engine/line_printer.h"
#include "prompter_engine/script_lines.h"
#include "prompter_mirrored/form20.h"
#include "prompter_timed/timed_window.h"
#include "shared_state/command_line.h"
#include "tests/support/numbered_script.h"
#include "tests/support/window_rig.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace prompter;

namespace {

const QString BothDisplays = QStringLiteral("0000 0000 1920 1080 1920 0000 1920 1080");

struct Kind {
    const char* name;
    PrompterWindow window;
    int displayMode;
    bool speaker;
};
const Kind Kinds[] = {
    {"Form4, two displays", PrompterWindow::Form4, orvello::TwoDisplays, true},
    {"Form4, one display", PrompterWindow::Form4, orvello::OneDisplay, false},
    {"Form20", PrompterWindow::Form20, orvello::OneDisplayMirrored, false},
    {"Form22, two displays", PrompterWindow::Form22, orvello::TwoDisplays, true},
    {"Form25", PrompterWindow::Form25, orvello::OneDisplayMirrored, false},
};

// What a window showed once it waited for the start, in the desktop's pixels
// for the windows and in the window's own for what it holds.
struct Seen {
    bool ran = false;
    QRect window;
    QRect speaker;
    std::vector<QRect> controls;        // the window's own controls, as created
    std::vector<QRect> shownControls;   // those of them the window shows
    std::vector<QRect> speakerControls;
    QSize display;
    int stripWidth = 0;
    int fittedSize = 0; // the magnified script's first point size
    std::int64_t scriptHeight = 0;
};

QRect globalRect(const QWidget* w) { return {w->mapToGlobal(QPoint(0, 0)), w->size()}; }

std::vector<QRect> controlRects(const QWidget* w)
{
    std::vector<QRect> r;
    for (const QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        r.push_back(c->geometry());
    return r;
}

// A prompter window of the given kind run from the editor on either the real
// (offscreen) screens or fake ones, left as soon as it waits for the start.
struct DisplaysRig : testsupport::WindowRig {
    platform::QtScreens qtScreens;
    platform::Platform qtPlatform{fp.clock,          fp.eventPump, qtScreens, fp.cursor, fp.joystick,
                                  fp.singleInstance, fp.dialogs,   fp.clipboard};
    platform::Platform* plat = &qtPlatform;
    std::unique_ptr<PrompterWindowBase> form;

    // On the wide screen, with the displays the command line gives.
    DisplaysRig(const Kind& kind, const QString& commandLine)
    {
        state.commandLine = orvello::parseCommandLineRects(commandLine);
        prepare(kind, 3840, 1080);
    }
    // On a fake screen of this size, and one as large right of it for the
    // speaker, without a command line.
    DisplaysRig(const Kind& kind, int width, int height)
    {
        fp.screens.width = width;
        fp.screens.height = height;
        std::vector<platform::ScreenRect> monitors{{0, 0, width, height}};
        if (kind.speaker)
            monitors.push_back({width, 0, 2 * width, height});
        fp.screens.setMonitors(monitors);
        plat = &fp.platform;
        prepare(kind, width, height);
    }

    void prepare(const Kind& kind, int width, int height)
    {
        state.settings.DisplayMode = std::int16_t(kind.displayMode);
        const bool timed = kind.window == PrompterWindow::Form22 || kind.window == PrompterWindow::Form25;
        state.settings.TimedDisplay = timed ? 1 : 0;
        testsupport::prompterBasics(state, editor, width, height);
        // The editor as the program lays it out for this screen: its zoom
        // and its column grow with the screen's width.
        editor.doc().setZoom(runZoomNumerator(state.screen.ScaleX), 10);
        editor.doc().setViewWidth(editor.width());
        editor.doc().setText(testsupport::numberedScript(40, QStringLiteral(" of the script, with words enough to wrap")));
        fp.eventPump.setPassLimit(100000);
    }

    Seen run()
    {
        Seen seen;
        fp.eventPump.onEveryPass([&](int) {
            if (!form || !form->run() || state.run.RunState != 3 || seen.ran)
                return;
            seen.ran = true;
            seen.window = globalRect(form.get());
            seen.controls = controlRects(form.get());
            for (const QWidget* c : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (c->isVisibleTo(form.get()))
                    seen.shownControls.push_back(c->geometry());
            if (SpeakerScriptM* s = form->speaker()) {
                seen.speaker = globalRect(s);
                seen.speakerControls = controlRects(s);
            }
            seen.display = form->Picture1.size();
            seen.stripWidth = form->Picture2.width();
            seen.fittedSize = RichTextScriptLines(form->rtb2).charFont(0).pointSize;
            seen.scriptHeight = form->tables().totalHeight;
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(form->displayView(), &esc);
        });
        RichEditBox box(editor);
        StartPrompter({state, box, appearance, handOver, fp.eventPump, [&](PrompterWindow w) {
                           const Form4Context ctx = context(*plat);
                           form.reset();
                           switch (w) {
                           case PrompterWindow::Form4:
                               load<Form4>(ctx);
                               break;
                           case PrompterWindow::Form20:
                               load<prompter_mirrored::Form20>(ctx);
                               break;
                           case PrompterWindow::Form22:
                               load<prompter_timed::Form22>(ctx);
                               break;
                           case PrompterWindow::Form25:
                               load<prompter_timed::Form25>(ctx);
                               break;
                           case PrompterWindow::None:
                               break;
                           }
                       }});
        fp.eventPump.onEveryPass({});
        return seen;
    }

    template <class W>
    void load(const Form4Context& ctx)
    {
        auto w = std::make_unique<W>(ctx);
        W* window = w.get();
        form = std::move(w);
        window->Load();
    }
};

} // namespace

// With the displays on the command line, every prompter window covers
// display 1 and is laid out there as on a screen of display 1's size; the
// speaker's window covers display 2.
TEST(CommandLineDisplays, OperatorsWindowCoversDisplay1)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        DisplaysRig onDisplay1(kind, BothDisplays);
        const Seen seen = onDisplay1.run();
        ASSERT_TRUE(seen.ran);
        EXPECT_EQ(seen.window, QRect(0, 0, 1920, 1080));
        EXPECT_EQ(seen.speaker, kind.speaker ? QRect(1920, 0, 1920, 1080) : QRect());
        ASSERT_FALSE(seen.shownControls.empty());
        for (const QRect& c : seen.shownControls)
            EXPECT_TRUE(c.left() >= 0 && c.right() < 1920) << c.x() << "," << c.y() << " " << c.width() << "x"
                                                            << c.height();

        DisplaysRig onAScreenOfItsOwn(kind, 1920, 1080);
        const Seen alone = onAScreenOfItsOwn.run();
        ASSERT_TRUE(alone.ran);
        EXPECT_EQ(seen.controls, alone.controls);
        EXPECT_EQ(seen.speakerControls, alone.speakerControls);
        EXPECT_EQ(seen.display, alone.display);
        EXPECT_EQ(seen.stripWidth, alone.stripWidth);
        EXPECT_EQ(seen.fittedSize, alone.fittedSize);
        EXPECT_EQ(seen.scriptHeight, alone.scriptHeight);
    }
}

// Without the command line the windows cover the primary screen, the whole
// wide screen here.
TEST(CommandLineDisplays, WithoutItTheWindowCoversThePrimaryScreen)
{
    for (const Kind& kind : {Kinds[1], Kinds[2], Kinds[4]}) {
        SCOPED_TRACE(kind.name);
        DisplaysRig rig(kind, QString());
        const Seen seen = rig.run();
        ASSERT_TRUE(seen.ran);
        EXPECT_EQ(seen.window, QRect(0, 0, 3840, 1080));
        // The strip is as wide as the screen, and reaches as far as the copies read.
        EXPECT_EQ(seen.stripWidth, prompter::stripWidth(3840, seen.display.width()));
    }
}

TEST(CommandLineDisplays, Display2WithoutAnAreaIsMissing)
{
    const char* const display2s[] = {"1920 0000 0000 0000", "1920 0000 0000 1080", "1920 0000 1920 0000",
                                     "1920 0000 -100 1080", "1920 0000 1920 -050", "1920 0000 -100 -100"};
    for (const Kind& kind : {Kinds[0], Kinds[3]})
        for (const char* display2 : display2s) {
            SCOPED_TRACE(testing::Message() << kind.name << ", display 2 " << display2);
            DisplaysRig rig(kind, QStringLiteral("0000 0000 1920 1080 ") + QLatin1String(display2));
            EXPECT_FALSE(rig.run().ran);
            ASSERT_EQ(rig.fp.dialogs.asked().size(), 1u);
            EXPECT_EQ(rig.fp.dialogs.asked()[0].title, QStringLiteral("Display 2 Not Available"));
            EXPECT_TRUE(rig.editorShown);
        }
}

// Whatever the command line says, every window lies wholly on the screens,
// the operator's holds its 640 x 480 control frame, and none covers display 2
// unless display 1 itself does; a display 2 the screens cannot show is missing.
TEST(CommandLineDisplays, EveryWindowLiesOnTheScreens)
{
    const QRect Left(0, 0, 1920, 1080), Right(1920, 0, 1920, 1080), Whole(0, 0, 3840, 1080);
    const QRect Missing(-1, -1, 0, 0);
    struct Case {
        const char* commandLine;
        Kind kind;
        QRect window, speaker; // speaker: empty without one, Missing for the message
    };
    const Case cases[] = {
        // Numbers of any length.
        {"0 0 1920 1080 1920 0 1920 1080", Kinds[0], Left, Right},
        {"0 0 1920 1080 1920 0 1920 1080", Kinds[3], Left, Right},
        // Larger than the screens: as much as they show.
        {"0000 0000 1920 1080 1920 0000 9999 9999", Kinds[0], Left, Right},
        {"0000 0000 1920 1080 1920 0000 9999 9999", Kinds[3], Left, Right},
        {"0000 0000 9999 9999 1920 0000 1920 1080", Kinds[0], Whole, Right},
        {"0000 0000 9999 9999 0000 0000 0000 0000", Kinds[2], Whole, {}},
        {"3648 972 1920 1080", Kinds[4], {3200, 600, 640, 480}, {}},
        {"0 0 1920 1080 3648 972 1920 1080", Kinds[0], Left, {3648, 972, 192, 108}},
        // A tiny display 1 still holds the controls, on the screen.
        {"0100 0050 0010 0010 1920 0000 1920 1080", Kinds[0], {100, 50, 640, 480}, Right},
        {"0100 0050 0010 0010 0000 0000 0000 0000", Kinds[4], {100, 50, 640, 480}, {}},
        {"3700 1000 100 50", Kinds[1], {3200, 600, 640, 480}, {}},
        {"-100 -100 200 200", Kinds[2], {0, 0, 640, 480}, {}},
        // Display 1 of no use: the screen, less display 2 where there is one.
        {"0 0 -1920 1080 1920 0 1920 1080", Kinds[0], Left, Right},
        {"5000 0 1920 1080 1920 0 1920 1080", Kinds[3], Left, Right},
        {"0 0 0 0 0 0 1920 1080", Kinds[0], Right, Left},
        {"0 0 1920 0 0 0 3840 500", Kinds[0], {0, 500, 3840, 580}, {0, 0, 3840, 500}},
        {"9000 9000 1920 1080", Kinds[2], Whole, {}},
        {"0 0 -1920 1080 1920 0 1920 1080", Kinds[1], Whole, {}},
        // Display 2 that the screens do not show, or that leaves display 1 no room.
        {"0000 0000 1920 1080 5000 0000 9999 9999", Kinds[0], {}, Missing},
        {"0 0 1920 1080 -3000 0 1920 1080", Kinds[3], {}, Missing},
        {"0 0 1920 1080 1920 0 100000 100000", Kinds[0], {}, Missing},
        {"0 0 -1 -1 0 0 3840 1080", Kinds[0], {}, Missing},
        {"0 0 0 0 0 0 3500 1080", Kinds[3], {}, Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind.name << ", " << c.commandLine);
        DisplaysRig rig(c.kind, QLatin1String(c.commandLine));
        const Seen seen = rig.run();
        if (c.speaker == Missing) {
            EXPECT_FALSE(seen.ran);
            ASSERT_EQ(rig.fp.dialogs.asked().size(), 1u);
            EXPECT_EQ(rig.fp.dialogs.asked()[0].title, QStringLiteral("Display 2 Not Available"));
            EXPECT_TRUE(rig.editorShown);
            continue;
        }
        ASSERT_TRUE(seen.ran);
        EXPECT_TRUE(rig.fp.dialogs.asked().empty());
        EXPECT_EQ(seen.window, c.window);
        EXPECT_EQ(seen.speaker, c.speaker);
        EXPECT_TRUE(Whole.contains(seen.window));
        EXPECT_TRUE(seen.speaker.isEmpty() || Whole.contains(seen.speaker));
        EXPECT_GE(seen.window.width(), 640);
        EXPECT_GE(seen.window.height(), 480);
        EXPECT_LE(seen.display.width(), c.window.width());
        EXPECT_LE(seen.display.height(), c.window.height());
        // The strip also holds the 12 columns a right-aligned copy reads past the screen.
        EXPECT_LE(seen.stripWidth, c.window.width() + 12);
    }
}
