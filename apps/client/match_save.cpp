#include "client/match_save.h"

#include <SDL.h>
#include <fmt/format.h>

#include "client/client.h"
#include "client/match_world.h"
#include "game/match_report.h"
#include "game/match_runner.h"
#include "game/replay.h"
#include "match/game_manager.h"
#include "platform/log.h"

namespace rts::client {

std::filesystem::path SaveFolder() {
  char* path = SDL_GetPrefPath("rts", "rts");
  if (!path) {
    Log::Errorf("rts play: no folder to save the match in: {}", SDL_GetError());
    return {};
  }
  std::filesystem::path out(path);
  SDL_free(path);
  return out;
}

bool ResumeSavedMatch(MatchWorld& world, const ClientOptions& options, const MatchOptions& match,
                      const std::filesystem::path& path, long& resumedFrames, bool& replaced,
                      std::string& error) {
  resumedFrames = 0;
  replaced = false;
  Replay saved;
  if (!SavedMatch::Load(path, ContentHash(options.contentDir), *options.content, saved, error))
    return false;
  // The re-run loads the map again: it keeps the client's hooks too.
  saved.options.onSceneBuilt = match.onSceneBuilt;
  replaced = true;
  if (!world.Start(saved.options)) {
    error = fmt::format("the saved match on '{}' does not start", saved.options.map);
    return false;
  }
  if (!ResumeMatch(world.runner(), saved, error)) return false;
  resumedFrames = saved.frameCount();
  if (!saved.frames.empty()) world.feed().ContinueFrom(saved.frames.back());
  return true;
}

bool StartClientMatch(MatchWorld& world, const ClientOptions& options, const MatchOptions& match,
                      long& resumedFrames, bool& ownSave) {
  resumedFrames = 0;
  ownSave = false;
  if (!options.resume) {
    if (!world.Start(match)) return false;
    world.runner().StartRecording(ContentHash(options.contentDir));
    return true;
  }
  std::filesystem::path path = options.resumeFile;
  if (path.empty()) {
    const std::filesystem::path folder = SaveFolder();
    if (folder.empty()) return false;
    if (!SavedMatch::Exists(folder)) {
      Log::Errorf("rts play: there is no saved match to continue (in {})", folder.string());
      return false;
    }
    path = SavedMatch::PathIn(folder);
    ownSave = true;
  }
  std::string error;
  bool replaced = false;
  if (!ResumeSavedMatch(world, options, match, path, resumedFrames, replaced, error)) {
    if (!error.empty()) Log::Errorf("rts play: {}", error);
    return false;
  }
  return true;
}

bool WriteClientRecord(const MatchRunner& runner, const std::string& path) {
  std::string error;
  if (WriteReplayFile(path, runner.Recorded(), error)) return true;
  Log::Errorf("rts play: {}", error);
  return false;
}

MatchSave::MatchSave(const MatchRunner& runner, std::filesystem::path folder)
    : runner_(runner), folder_(std::move(folder)) {
  SDL_AddEventWatch(&MatchSave::OnEvent, this);
}

MatchSave::~MatchSave() { SDL_DelEventWatch(&MatchSave::OnEvent, this); }

// Called by SDL as each event is queued. On desktop systems that is inside the event loop's
// poll, between game frames; a phone's system may call it from its own thread (the background
// and terminating events), where the game is stopped and waits for the answer.
int MatchSave::OnEvent(void* self, SDL_Event* e) {
  auto& save = *static_cast<MatchSave*>(self);
  const bool leaving =
      e->type == SDL_APP_WILLENTERBACKGROUND || e->type == SDL_APP_TERMINATING ||
      e->type == SDL_QUIT ||
      (e->type == SDL_WINDOWEVENT && (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                                      e->window.event == SDL_WINDOWEVENT_MINIMIZED ||
                                      // a browser's tab put away
                                      e->window.event == SDL_WINDOWEVENT_HIDDEN ||
                                      e->window.event == SDL_WINDOWEVENT_CLOSE));
  if (leaving) save.SaveIfInPlay();
  return 1;
}

bool MatchSave::SaveIfInPlay() {
  // Only a match in play is saved: the menus have nothing to continue.
  if (folder_.empty() || !GameManager::Instance || MatchIsOver() || !runner_.recording())
    return true;
  // Nothing new since the last save (focus lost, then the window closed): keep it.
  if (savedAtFrame_ == runner_.frames()) return true;
  std::string error;
  if (!WriteReplayFile(SavedMatch::PathIn(folder_), runner_.Recorded(), error)) {
    Log::Errorf("rts play: the match could not be saved: {}", error);
    return false;
  }
  ownsSave_ = true;
  savedAtFrame_ = runner_.frames();
  ++saves_;
  Log::Infof("rts play: saved the match at frame {} in {}", runner_.frames(),
             SavedMatch::PathIn(folder_).string());
  return true;
}

void MatchSave::Abandoned() {
  if (ownsSave_) SavedMatch::Remove(folder_);
  NewMatch();
}

void MatchSave::Closed() {
  if (!MatchIsOver()) {
    SaveIfInPlay();
    return;
  }
  if (ownsSave_) SavedMatch::Remove(folder_);
}

}  // namespace rts::client
