#include "imgui_stdlib.h"

namespace {

struct Resize {
  std::string* str;
  ImGuiInputTextCallback chained;
  void* chainedData;
};

// ImGui writes into the buffer it is given; when the text outgrows it, the string grows and
// ImGui carries on in the new buffer.
int Callback(ImGuiInputTextCallbackData* data) {
  auto* r = static_cast<Resize*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    r->str->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = r->str->data();
    return 0;
  }
  if (r->chained) {
    data->UserData = r->chainedData;
    return r->chained(data);
  }
  return 0;
}

}  // namespace

bool ImGui::InputText(const char* label, std::string* str, ImGuiInputTextFlags flags,
                      ImGuiInputTextCallback callback, void* user_data) {
  IM_ASSERT((flags & ImGuiInputTextFlags_CallbackResize) == 0);
  Resize r{str, callback, user_data};
  return InputText(label, str->data(), str->capacity() + 1,
                   flags | ImGuiInputTextFlags_CallbackResize, Callback, &r);
}
