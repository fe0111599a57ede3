#include "platform/platform.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    platform::prepareEnvironment();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("OrvelloLite");
    QWidget window;
    window.setWindowTitle("OrvelloLite");
    window.resize(640, 480);
    window.show();
    return app.exec();
}
