#include <gtest/gtest.h>
#include <imgui.h>

#include "client/widget_view.h"

namespace rts::client {
namespace {

// The glyphs come from a font atlas built on the CPU; no GL context or ImGui frame is needed.
class TextFit : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = atlas_.AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas_.GetTexDataAsAlpha8(&pixels, &w, &h);
  }
  float Width(float size, const char* s) const { return font_->CalcTextSizeA(size, FLT_MAX, 0, s).x; }

  ImFontAtlas atlas_;
  ImFont* font_ = nullptr;
};

TEST_F(TextFit, AWordTooWideShrinksOntoOneLineInsteadOfBreakingBetweenDigits) {
  const float size = 17;
  const float wide = Width(size, "36/55");
  // Before, a box 80 % as wide as the number broke it as "36/5" over "5".
  ASSERT_GT(LayoutText(*font_, size, "36/55", wide * 0.8f).size(), 1u);
  const float fitted = FitTextSize(*font_, size, "36/55", wide * 0.8f);
  EXPECT_LT(fitted, size);
  EXPECT_GE(fitted, size * kSmallestTextScale);
  EXPECT_EQ(LayoutText(*font_, fitted, "36/55", wide * 0.8f), std::vector<std::string>{"36/55"});
}

TEST_F(TextFit, TextWhoseWordsFitKeepsItsSizeAndWrapsAtSpaces) {
  const float size = 17;
  struct Case {
    const char* text;
    float width;
  };
  for (Case c : {Case{"120", Width(size, "120") + 1}, Case{"Wood: 12\nStone: 3", Width(size, "Stone:") + 1},
                 Case{"<b>Barracks</b> trains soldiers", Width(size, "Barracks") + 1}, Case{"36/55", 0}}) {
    EXPECT_FLOAT_EQ(FitTextSize(*font_, size, c.text, c.width), size) << c.text;
  }
}

TEST_F(TextFit, AWordFarTooWideShrinksNoFurtherThanTheSmallestScale) {
  const float size = 20;
  const float fitted = FitTextSize(*font_, size, "Gold 1000000/2000000", Width(size, "1000000/2000000") * 0.2f);
  EXPECT_FLOAT_EQ(fitted, size * kSmallestTextScale);
}

}  // namespace
}  // namespace rts::client
