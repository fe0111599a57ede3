/*
 * Tests `platform::displayProblem`, which judges whether the program may start. It takes a
 * `DisplayEnvironment` (`QT_QPA_PLATFORM`, `DISPLAY`, `WAYLAND_DISPLAY`) and a probe that tries to
 * open an X display, and returns an empty string or a one-line message. The probe here is a lambda
 * that records which display it was asked about and answers as the case says. A second test calls
 * `canOpenXDisplay` against displays that cannot be reached.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <vector>

using platform::DisplayEnvironment;
using platform::displayProblem;

namespace {

TEST(DisplayCheck, OnlyAShowableDisplayOrAnExplicitChoiceLetsTheProgramStart)
{
    // Says names only the kind of message: each kind is checked by its opening words, and every
    // non-empty message also by its shared ending.
    enum class Says { Nothing, NoDisplay, NoXDisplay, CannotOpen };
    struct Case {
        DisplayEnvironment env;
        bool xOpens;
        Says says;
    };
    // Each case gives QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY in that order, then the probe's
    // answer; e.g. {"", ":0", ""} with a refusing probe must yield CannotOpen naming ":0".
    const std::vector<Case> cases = {
        {{"", "", ""}, true, Says::NoDisplay},                   // never a silent offscreen run
        {{"", ":0", ""}, true, Says::Nothing},
        {{"", ":0", ""}, false, Says::CannotOpen},               // instead of Qt's abort
        {{"", ":0", "wayland-0"}, false, Says::CannotOpen},      // X is preferred, so X must open
        {{"", "", "wayland-0"}, false, Says::NoXDisplay},        // Wayland without XWayland, instead of Qt's abort
        {{"offscreen", "", ""}, false, Says::Nothing},           // asked for
        {{"offscreen:configfile=s.json", "", ""}, false, Says::Nothing},
        {{"xcb", "", "wayland-0"}, true, Says::NoXDisplay},
        {{"xcb:nograb", ":1", ""}, false, Says::CannotOpen},
        {{"wayland", ":1", ""}, false, Says::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(("QT_QPA_PLATFORM=" + c.env.platform + " DISPLAY=" + c.env.display + " WAYLAND_DISPLAY=" +
                      c.env.waylandDisplay + (c.xOpens ? " (opens)" : " (refuses)"))
                         .constData());
        // Records the name handed to the probe, so CannotOpen cases can check it was DISPLAY's
        // value.
        QByteArray asked;
        const QString line = displayProblem(c.env, [&](const QByteArray& name) {
            asked = name;
            return c.xOpens;
        });
        switch (c.says) {
        case Says::Nothing: EXPECT_EQ(line, QString()); break;
        case Says::NoDisplay: EXPECT_TRUE(line.startsWith("No display found")) << line.toStdString(); break;
        case Says::NoXDisplay: EXPECT_TRUE(line.startsWith("No X display found")) << line.toStdString(); break;
        case Says::CannotOpen:
            EXPECT_EQ(asked, c.env.display);
            EXPECT_TRUE(line.startsWith("Cannot open the display \"" + c.env.display + "\"")) << line.toStdString();
            break;
        }
        // Every problem message is a single line ending with the offscreen advice.
        if (c.says != Says::Nothing) {
            EXPECT_TRUE(line.endsWith("start it with QT_QPA_PLATFORM=offscreen.")) << line.toStdString();
            EXPECT_FALSE(line.contains('\n'));
        }
    }
}

TEST(DisplayCheck, AnUnreachableXDisplayIsReportedNotFatal)
{
    // A display number with no server, and a host under the reserved .invalid domain: both must
    // give false instead of ending the process.
    EXPECT_FALSE(platform::canOpenXDisplay(":32761"));
    EXPECT_FALSE(platform::canOpenXDisplay("no-such-host.invalid:0"));
}

} // namespace
