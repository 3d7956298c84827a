#pragma once
// The selection plane's flash, shared by faction entities and resources: each owner carries the
// same members (`plane`, `PlaneRenderer`, `isFlashActive`, `flashTimer`) and a repeating
// "SelectionFlash" invocation that toggles the plane.
#include "platform/object.h"
#include "platform/render.h"
#include "platform/time.h"

namespace rts {

template <class T>
void ToggleSelectionPlane(T& self) {
  if (GameObject* p = self.plane.get()) p->SetActive(!p->activeSelf());
}

/// Colours the plane and starts toggling it every `repeatTime` seconds for `duration` seconds.
/// A running flash is replaced, not doubled: one repeating invocation at a time.
template <class T>
void StartSelectionFlash(T& self, float duration, float repeatTime, Color color) {
  if (Renderer* r = self.PlaneRenderer.get()) r->material().color = color;
  self.CancelInvoke("SelectionFlash");
  ToggleSelectionPlane(self);
  if (repeatTime > 0) self.InvokeRepeating("SelectionFlash", repeatTime, repeatTime);
  self.isFlashActive = true;
  self.flashTimer = duration;
}

template <class T>
void StopSelectionFlash(T& self) {
  self.CancelInvoke("SelectionFlash");
  if (GameObject* p = self.plane.get()) p->SetActive(false);
  self.isFlashActive = false;
}

/// Per frame: counts the flash down and ends it through the owner's DisableSelectionFlash.
template <class T>
void TickSelectionFlash(T& self) {
  if (!self.isFlashActive) return;
  if (self.flashTimer > 0)
    self.flashTimer -= Time::deltaTime;
  else
    self.DisableSelectionFlash();
}

}  // namespace rts
