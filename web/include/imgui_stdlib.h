#pragma once
// Dear ImGui's text box editing a std::string, for the browser build (the desktop build has it
// from Debian's imgui package). Only the overload the client uses.
#include <imgui.h>

#include <string>

namespace ImGui {
bool InputText(const char* label, std::string* str, ImGuiInputTextFlags flags = 0,
               ImGuiInputTextCallback callback = nullptr, void* user_data = nullptr);
}
