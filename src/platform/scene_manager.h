#pragma once
// Scenes by name. The current scene is built from content; LoadScene replaces it at the end of
// the frame, carrying over the objects marked with DontDestroyOnLoad. This is the one place that
// activates a scene in play: the old scene ends, every match-wide static and the clock go back to
// their start values (platform/statics.h), and the new scene becomes the active one before its
// objects are copied in. Survivors keep their objects but not their event subscriptions.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/scene.h"

namespace rts {

class Content;

class SceneManager {
 public:
  /// Where scenes come from. `onBuilt` runs on each new scene before its objects are copied in
  /// (the place to add engine systems); `onLoaded` after, before its first frame (the place to
  /// build what depends on the objects, such as the navigation mesh).
  static void Init(const Content* content, std::function<void(Scene&)> onBuilt = {},
                   std::function<void(Scene&)> onLoaded = {});
  static void Shutdown();

  /// Asks for `name` to replace the current scene once the current frame has finished.
  static void LoadScene(std::string_view name);
  /// Replaces the current scene at once. Returns false, logging why, when there is no such scene.
  static bool LoadSceneNow(std::string_view name);

  /// Whether the content has a scene of that name.
  static bool HasScene(std::string_view name);
  static Scene* Current();
  static const std::string& CurrentName();
  /// One frame of the current scene, then any load it asked for.
  static void Tick(float dt);
};

}  // namespace rts
