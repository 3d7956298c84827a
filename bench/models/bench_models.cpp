// Per-frame costs of the data models at match scale: the pointer-over-UI test and the client's
// walk of a HUD (layout is computed on demand, never cached), and a frame of many animators.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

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
BENCHMARK(BM_PointerOverUI)->Arg(30)->Arg(120);

void BM_ClientWalksTheHud(benchmark::State& state) {
  Hud hud(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (Canvas* c : RootCanvasesInDrawOrder(hud.scene))
      for (Graphic* g : c->GraphicsInDrawOrder()) benchmark::DoNotOptimize(g->rectTransform()->ScreenRect());
}
BENCHMARK(BM_ClientWalksTheHud)->Arg(30)->Arg(120);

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
BENCHMARK(BM_AnimatorFrame)->Arg(300);

}  // namespace
}  // namespace rts

BENCHMARK_MAIN();
