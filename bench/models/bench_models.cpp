// Per-frame costs of the data models at match scale: the pointer-over-UI test and the client's
// walk of a HUD (layout is computed on demand, never cached), and a frame of many animators.
// Google Benchmark runs them; the figures print as "name: value unit", one a line, in CPU time
// per iteration (see LineReporter).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/scene.h"
#include "platform/ui/ui.h"

namespace rts {
namespace {

/// A HUD about the size of the game's: panels, a grid of pooled task buttons with labels, icons.
struct Hud {
  Scene scene;
  Hud(int buttons) {
    scene.MakeActive();
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    GameObject& bottom = scene.CreateObject("Bottom", &canvas);
    auto& b = bottom.AddComponent<RectTransform>();
    b.anchorMin = {0, 0};
    b.anchorMax = {1, 0};
    b.pivot = {0.5f, 0};
    b.sizeDelta = {0, 220};
    bottom.AddComponent<Image>();
    GameObject& grid = scene.CreateObject("TaskButtons", &bottom);
    grid.AddComponent<RectTransform>().sizeDelta = {600, 200};
    grid.AddComponent<LayoutGroup>().cellSize = {48, 48};
    for (int i = 0; i < buttons; ++i) {
      GameObject& button = scene.CreateObject(fmt::format("Task{}", i), &grid);
      button.AddComponent<RectTransform>();
      button.AddComponent<Image>();
      button.AddComponent<Button>();
      GameObject& label = scene.CreateObject("Label", &button);
      label.AddComponent<RectTransform>();
      label.AddComponent<Text>().raycastTarget = false;
    }
    for (int i = 0; i < 20; ++i) {
      GameObject& icon = scene.CreateObject(fmt::format("Icon{}", i), &canvas);
      icon.AddComponent<RectTransform>().SetAnchoredPosition({-600.f + 40 * i, 300});
      icon.AddComponent<Image>();
    }
  }
};

void BM_PointerOverUI(benchmark::State& state) {
  Hud hud(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(RaycastUI(hud.scene, {700, 100}));
}
BENCHMARK(BM_PointerOverUI)->Name("ui_pointer_over_hud")->ArgName("buttons")->Arg(30)->Arg(120);

void BM_ClientWalksTheHud(benchmark::State& state) {
  Hud hud(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (Canvas* c : RootCanvasesInDrawOrder(hud.scene))
      for (Graphic* g : c->GraphicsInDrawOrder()) benchmark::DoNotOptimize(g->rectTransform()->ScreenRect());
}
BENCHMARK(BM_ClientWalksTheHud)->Name("ui_client_walks_hud")->ArgName("buttons")->Arg(30)->Arg(120);

void BM_AnimatorFrame(benchmark::State& state) {
  AnimationClip clip;
  AnimatorController graph;
  const char* names[] = {"IsIdle", "IsMoving", "IsBuilding", "IsCollecting", "IsAttacking",
                         "IsHealing", "IsConverting", "TookDamage", "IsDead"};
  for (const char* n : names) graph.parameters.push_back({n, false});
  for (const char* n : names) {
    AnimatorState s{std::string(n).substr(2), &clip, 1, {}};
    graph.anyStateTransitions.push_back({s.name, {{n, true}}, -1, false});
    graph.states.push_back(s);
  }
  Scene scene;
  scene.MakeActive();
  std::vector<Animator*> animators;
  for (int i = 0; i < state.range(0); ++i) {
    auto& a = scene.CreateObject("Unit").AddComponent<Animator>();
    a.SetController(&graph);
    animators.push_back(&a);
  }
  scene.Tick(1.f / 30);
  int frame = 0;
  for (auto _ : state) {
    // Every unit writes its nine flags each frame, as the unit's SetAnimState does.
    for (Animator* a : animators)
      for (int p = 0; p < 9; ++p) a->SetBool(names[p], p == (frame / 10) % 9);
    scene.Tick(1.f / 30);
    ++frame;
  }
}
BENCHMARK(BM_AnimatorFrame)->Name("animator_frame")->ArgName("animators")->Arg(300);

/// Prints each run as "name: value unit" (CPU time per iteration in microseconds), like every
/// other benchmark program, and nothing else: no context block, so none of the library's
/// warnings about its own build either. "ui_pointer_over_hud/buttons:30" prints as
/// "ui_pointer_over_hud_buttons_30".
class LineReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      std::string name = run.benchmark_name();
      for (char& c : name)
        if (c == '/' || c == ':') c = '_';
      if (run.error_occurred) {
        std::fprintf(stderr, "bench_models: %s failed: %s\n", name.c_str(), run.error_message.c_str());
        failed = true;
        continue;
      }
      const double us = run.GetAdjustedCPUTime() * 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      std::printf("%s: %.3f us\n", name.c_str(), us);
      std::fflush(stdout);
    }
  }
  bool failed = false;
};

}  // namespace
}  // namespace rts

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  rts::LineReporter reporter;
  const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return ran == 0 || reporter.failed ? 1 : 0;
}
