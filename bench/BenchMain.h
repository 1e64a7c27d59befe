// The main of the benchmark programs that need a window application (offscreen unless told otherwise).
#pragma once
#include <benchmark/benchmark.h>
#include <QApplication>

namespace benchrun {

// The benchmark program's main: a window application (offscreen unless told otherwise) around the runs.
inline int Main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchrun
