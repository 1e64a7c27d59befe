// The program's entry point: Qt application, then start-up hands over to the main window.
#include "platform/VirtualTime.h"
#include "startup/ModMain.h"
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!ModMain::Main()) return 1;
    // Started by a test on its virtual clock (see platform/VirtualTime.h), the program keeps that time.
    if (platform::virtualtime::enabled()) return platform::virtualtime::exec();
    return app.exec();
}
