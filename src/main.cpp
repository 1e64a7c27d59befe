// The program's entry point: Qt application, then start-up hands over to the main window.
#include "startup/ModMain.h"
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!ModMain::Main()) return 1;
    return app.exec();
}
