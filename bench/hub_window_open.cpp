// From the click on "Home" to the Home window drawn on the screen, on the
// private X desktop of the test harness (Xvfb with openbox): the first
// opening, which builds the window, and a later one, which only shows it
// again. The goal is under 150 ms for both.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTest>

#include <chrono>
#include <memory>

#include "harness/XvfbDesktop.h"
#include "hub/HubWindow.h"
#include "hub/QtHubFeedback.h"
#include "hub/model/PortHubEnvironment.h"
#include "platform/sim/InMemoryPreferenceStore.h"
#include "platform/sim/InMemorySecretStore.h"
#include "platform/sim/ManualWallClock.h"
#include "platform/sim/SimulatedHostEnvironment.h"
#include "settings/SettingsStore.h"

namespace {

using namespace tavlo;

bool ensureApplication() {
    auto& desktop = testing::XvfbDesktop::shared();
    if (!desktop.running()) return false;
    static int argc = 1;
    static char name[] = "bench_hub_window_open";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (!QApplication::instance()) new QApplication(argc, argv);
    return true;
}

struct Settings {
    InMemoryPreferenceStore preferences;
    InMemorySecretStore secrets;
    SimulatedHostEnvironment host;
    ManualWallClock clock;
    SettingsStore store{preferences, secrets, host, clock};
    Settings() {
        std::vector<RecentDictation> history;
        for (int i = 0; i < 50; ++i)
            history.push_back({dateFromReferenceSeconds(800000000 + i * 60), "Editor",
                               "A dictation of a dozen words or so, to fill the history table."});
        store.setRecent(history);
    }
};

std::unique_ptr<hub::HubWindow> makeWindow(Settings& settings) {
    auto model = std::make_unique<HubViewModel>(settings.store, std::make_shared<hub::QtHubFeedback>(),
                                                std::make_shared<PortHubEnvironment>(HubEnvironmentPorts{&settings.store, nullptr, nullptr, nullptr, nullptr, nullptr}),
                                                HubLocale{"en_US", "UTC"});
    return std::make_unique<hub::HubWindow>(std::move(model), nullptr);
}

void BM_FirstOpening(benchmark::State& state) {
    if (!ensureApplication()) return state.SkipWithError("no X desktop");
    Settings settings;
    for (auto _ : state) {
        auto window = makeWindow(settings);
        window->showHub();
        if (!QTest::qWaitForWindowExposed(window.get(), 2000)) return state.SkipWithError("never shown");
        window->repaint();
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel("goal: under 150 ms");
}
BENCHMARK(BM_FirstOpening)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_OpeningAgain(benchmark::State& state) {
    if (!ensureApplication()) return state.SkipWithError("no X desktop");
    Settings settings;
    auto window = makeWindow(settings);
    window->model().render(HubSection::history);
    for (auto _ : state) {
        window->showHub();
        if (!QTest::qWaitForWindowExposed(window.get(), 2000)) return state.SkipWithError("never shown");
        window->repaint();
        state.PauseTiming();
        window->hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel("goal: under 150 ms");
}
BENCHMARK(BM_OpeningAgain)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
