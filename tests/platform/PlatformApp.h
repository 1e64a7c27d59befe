// A Qt core application for the platform tests that need an event loop (their program has none).
#pragma once
#include <QCoreApplication>

namespace platformtest {

struct App {
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QCoreApplication app{argc, argv};
};

}  // namespace platformtest
