/*
 * Sets up the environment every test in this binary shares, then runs them all inside one
 * QApplication; the variables are set first because the application object reads them when it is
 * built.
 */
#include "platform/platform.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    // gtest_discover_tests and CI run this binary with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::prepareEnvironment();
    qputenv("QT_FONT_DPI", "96");

    // Held until main returns, so the folder named by XDG_RUNTIME_DIR outlives every test; it is
    // owner-only, as that variable's specification requires.
    std::unique_ptr<QTemporaryDir> runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeDir = std::make_unique<QTemporaryDir>();
        QFile::setPermissions(runtimeDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir->path().toLocal8Bit());
    }

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("OrvelloLiteTests");
    return RUN_ALL_TESTS();
}
