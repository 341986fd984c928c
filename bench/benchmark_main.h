#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// Runs the program's benchmarks in an application of the given kind; setUp
// runs once the application exists, tearDown before it goes.
template <class Application>
int RunBenchmarks(int argc, char** argv, const std::function<void()>& setUp = {},
                  const std::function<void()>& tearDown = {}) {
    Application application(argc, argv);
    if (setUp) {
        setUp();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (tearDown) {
        tearDown();
    }
    return 0;
}

// The same on Qt's offscreen platform, unless the environment names another.
template <class Application>
int RunOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& setUp = {},
                           const std::function<void()>& tearDown = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return RunBenchmarks<Application>(argc, argv, setUp, tearDown);
}
