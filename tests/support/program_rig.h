#pragma once

// Pieces of the whole program's start on fakes, for tests that run it from
// the start window to the editor.

#include "startup/form2.h"
#include "app/program.h"
#include "shared_state/settings_file.h"
#include "tests/support/fake_platform.h"
#include "vexel/vexel_button.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// One 1024x768 display, at most `passLimit` passes of the event pump.
inline void fakeProgramScreen(fakes::FakePlatform& fake, int passLimit)
{
    fake.screens.width = 1024;
    fake.screens.height = 768;
    fake.screens.setMonitors({{0, 0, 1024, 768}});
    fake.eventPump.setPassLimit(passLimit);
}

// The defaults the program writes for a screen `screenHeight` pixels tall,
// with the notice about a second display already answered.
inline orvello::Settings programSettings(const QString& dir, float screenHeight = 768)
{
    orvello::Settings s;
    orvello::setDefaultSettings(s, {screenHeight, dir + "/"}, 26);
    s.IgnoreTwoDisplayNotice = 1;
    return s;
}

// The program finds its settings in `dir`; once the editor is up it plays
// `scenario` instead of waiting for the operator.
inline void startInDir(orvello::ProgramStart& start, const QString& dir,
                       const std::function<void(orvello::Form1&)>& scenario)
{
    start.paths = {dir, dir + "/config"};
    start.runEditor = [&scenario](orvello::Form1& editor) {
        scenario(editor);
        return 0;
    };
}

// Clicks Start on the start window once the program has shown it.
inline void clickStartWindowStart(fakes::FakePlatform& fake)
{
    fake.eventPump.at(20, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<orvello::Form2*>(w); f && f->isVisible())
                QTest::mouseClick(f->StartButton, Qt::LeftButton, {}, QPoint(60, 20));
    });
}

// What a fixture running the program needs: a settings folder of its own,
// the fakes, the state and the start, and the working folder put back after.
class ProgramRig : public ::testing::Test {
protected:
    void TearDown() override { QDir::setCurrent(cwd); }

    QString cwd = QDir::currentPath();
    QTemporaryDir dir;
    fakes::FakePlatform fake;
    orvello::AppState state;
    orvello::ProgramStart start;
    std::function<void(orvello::Form1&)> scenario;
};

} // namespace testsupport
