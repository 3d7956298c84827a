/*
 * Holds the one current scene in a function-local state and replaces it by name. LoadScene only
 * records the name; Tick steps the current scene first and then does the swap, so a hook can ask
 * for a change without its own scene being deleted under it. LoadSceneNow swaps at once, so it
 * must not be called from a hook.
 */
#include "platform/scene_manager.h"

#include "platform/content/content.h"
#include "platform/log.h"
#include "platform/statics.h"

namespace rts {
namespace {
struct State {
  const Content* content = nullptr;
  std::function<void(Scene&)> onBuilt;
  std::function<void(Scene&)> onLoaded;
  std::unique_ptr<Scene> current;
  std::string currentName;
  std::string pending;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void SceneManager::Init(const Content* content, std::function<void(Scene&)> onBuilt,
                        std::function<void(Scene&)> onLoaded) {
  S().content = content;
  S().onBuilt = std::move(onBuilt);
  S().onLoaded = std::move(onLoaded);
}

void SceneManager::Shutdown() {
  S().current.reset();
  MatchStatics::ResetAll();
  S().currentName.clear();
  S().pending.clear();
  S().content = nullptr;
  S().onBuilt = {};
  S().onLoaded = {};
}

// A later request in the same frame replaces an earlier one, and an empty name cancels it.
void SceneManager::LoadScene(std::string_view name) { S().pending = std::string(name); }

bool SceneManager::LoadSceneNow(std::string_view name) {
  State& s = S();
  // Checked before anything is torn down, so an unknown name leaves the current scene running.
  if (!s.content || !s.content->HasScene(name)) {
    Log::Errorf("Scene '{}' couldn't be loaded: there is no such scene in the content", name);
    return false;
  }
  std::vector<std::unique_ptr<GameObject>> survivors;
  if (s.current) survivors = s.current->TakeSurvivors();
  // The old scene ends (its components hear OnDisable and OnDestroy) before the new one starts,
  // and nothing of its match-wide state reaches the new one.
  s.current.reset();
  MatchStatics::ResetAll();
  s.current = std::make_unique<Scene>(std::string(name));
  s.current->MakeActive();
  s.currentName = std::string(name);
  // The scene is still empty here, so systems added by onBuilt are present before survivors and
  // content join.
  if (s.onBuilt) s.onBuilt(*s.current);
  s.current->Adopt(std::move(survivors));
  s.content->Populate(*s.current, name);
  if (s.onLoaded) s.onLoaded(*s.current);
  return true;
}

bool SceneManager::HasScene(std::string_view name) {
  const State& s = S();
  return s.content && s.content->HasScene(name);
}

Scene* SceneManager::Current() { return S().current.get(); }
const std::string& SceneManager::CurrentName() { return S().currentName; }

void SceneManager::Tick(float dt) {
  State& s = S();
  if (s.current) s.current->Tick(dt);
  if (!s.pending.empty()) {
    std::string name = std::move(s.pending);
    // Cleared before loading, so a LoadScene made during the load is kept for the next Tick.
    s.pending.clear();
    LoadSceneNow(name);
  }
}

}  // namespace rts
