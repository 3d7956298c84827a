// The menus' own widgets: captions that follow their widget, pickers that step a drop-down, a
// panel that fits the screen, parts placed for an upright screen and a list that scrolls by rows.
#include "menu/menu_widgets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/ui/ui.h"
#include "support/scene_fixture.h"

namespace rts {
namespace {

using ::testing::ElementsAre;

class MenuWidgetsTest : public testing::SceneFixture {
 protected:
  /// A panel of `size` on a canvas of physical size, fitted with a margin of 10 at scales up to
  /// 1.5 and cut short rather than shrunk below 1.
  FitToScreen& ShortPanel(Vec2 size) {
    GameObject& root = scene->CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().scaleMode = CanvasScaleMode::ConstantPhysicalSize;
    GameObject& panel = scene->CreateObject("Panel", &root);
    panel.AddComponent<RectTransform>().sizeDelta = size;
    auto& fit = panel.AddComponent<FitToScreen>();
    fit.Margin = 10;
    fit.MaxScale = 1.5f;
    fit.MinScale = 1;
    return fit;
  }
};

TEST_F(MenuWidgetsTest, PickerArrowsStepTheDropDownRoundBothEnds) {
  GameObject& menu = scene->CreateObject("Difficulty");
  auto& dropdown = menu.AddComponent<Dropdown>();
  dropdown.AddOptions(std::vector<std::string>{"Easy", "Normal", "Hard"});
  std::vector<int> told;
  dropdown.onValueChanged.AddListener([&](int i) { told.push_back(i); });
  // The sign of step picks just the object's name; the direction comes from the stepper's Step
  // field. The button belongs to the scene's object, so the returned reference stays valid after
  // the lambda ends.
  auto arrow = [&](int step) -> Button& {
    GameObject& o = scene->CreateObject(step > 0 ? "Next" : "Previous", &menu);
    auto& button = o.AddComponent<Button>();
    auto& stepper = o.AddComponent<OptionStepper>();
    stepper.Target = &dropdown;
    stepper.Step = step;
    return button;
  };
  // Designer fields are set after AddComponent, and the stepper reads them on each press.
  Button& next = arrow(1);
  Button& previous = arrow(-1);
  next.Click();
  next.Click();
  next.Click();
  previous.Click();
  // From option 0, three clicks forward give 1, 2 and, past the end, 0; the click back then wraps
  // from 0 to 2.
  EXPECT_THAT(told, ElementsAre(1, 2, 0, 2));

  // With no options a press does nothing.
  dropdown.ClearOptions();
  next.Click();
  // Four is the count from the clicks above, so neither clearing the options nor the press after
  // it reached the listener.
  EXPECT_EQ(told.size(), 4u);
}

TEST_F(MenuWidgetsTest, CaptionsShowTheChosenOptionAndTheTypedText) {
  auto& dropdown = scene->CreateObject("Map").AddComponent<Dropdown>();
  dropdown.AddOptions(std::vector<std::string>{"Green Valley", "Twin Isles"});
  auto& field = scene->CreateObject("Name").AddComponent<InputField>();
  // Source takes a Selectable, so one helper serves both the drop-down and the input field.
  auto caption = [&](Selectable& source) -> Text& {
    GameObject& o = scene->CreateObject("Caption");
    Text& text = o.AddComponent<Text>();
    o.AddComponent<WidgetCaption>().Source = &source;
    return text;
  };
  Text& map = caption(dropdown);
  Text& name = caption(field);
  // The captions are read after a Step, both here for the opening values and again after the
  // changes below.
  Step();
  EXPECT_EQ(map.text, "Green Valley");
  EXPECT_EQ(name.text, "");
  dropdown.Select(1);
  field.Submit("Alice");
  Step();
  EXPECT_EQ(map.text, "Twin Isles");
  EXPECT_EQ(name.text, "Alice");
}

TEST_F(MenuWidgetsTest, APanelShrinksToFitItsCanvasAndGrowsOnlyToItsLimit) {
  GameObject& root = scene->CreateObject("Canvas");
  root.AddComponent<RectTransform>();
  auto& canvas = root.AddComponent<Canvas>();
  canvas.referenceResolution = {1280, 720};
  canvas.matchWidthOrHeight = 0.5f;
  GameObject& panel = scene->CreateObject("Panel", &root);
  panel.AddComponent<RectTransform>().sizeDelta = {700, 700};
  auto& fit = panel.AddComponent<FitToScreen>();
  fit.Margin = 10;

  struct Case {
    Vec2 screen;
    float maxScale;
    bool capped;  ///< the limit, not the screen, decides
  };
  // The checks in the loop are EXPECTs, which carry on after a failure, so the saved size is put
  // back either way.
  const Vec2 saved = Canvas::screenSize();
  // The last two cases share one screen and differ in MaxScale alone: at 1.5 the room still
  // decides, at 1.2 the limit does.
  for (const Case& c : {Case{{1280, 720}, 1.5f, false}, Case{{720, 1280}, 1.5f, false},
                        Case{{540, 1170}, 1.5f, false}, Case{{4000, 4000}, 1.5f, false},
                        Case{{4000, 4000}, 1.2f, true}}) {
    Canvas::SetScreenSize(c.screen);
    fit.MaxScale = c.maxScale;
    // The tighter of the canvas's sides, less a margin on each side.
    const Vec2 room = canvas.rect().size - Vec2(20);
    // 700 is the panel's side. A canvas of 1280x720 leaves room for 1260x700, and the tighter side
    // gives 700 / 700 = 1.
    const float expected = c.capped ? c.maxScale : std::min(room.x, room.y) / 700;
    fit.Fit();
    EXPECT_FLOAT_EQ(panel.transform().localScale().x, expected) << c.screen.x << "x" << c.screen.y;
    EXPECT_FLOAT_EQ(panel.transform().localScale().y, expected);
    // Whatever the screen, the whole panel is on it.
    const Rect shown = panel.GetComponent<RectTransform>()->CanvasRect();
    const Rect all = canvas.rect();
    EXPECT_GE(shown.min.x, all.min.x);
    EXPECT_GE(shown.min.y, all.min.y);
    EXPECT_LE(shown.max().x, all.max().x + 1e-3f);
    EXPECT_LE(shown.max().y, all.max().y + 1e-3f);
  }
  Canvas::SetScreenSize(saved);
}

TEST_F(MenuWidgetsTest, UprightThePanelTakesItsPortraitPlacesAndTurningBackRestoresTheDesign) {
  GameObject& root = scene->CreateObject("Canvas");
  root.AddComponent<RectTransform>();
  auto& canvas = root.AddComponent<Canvas>();
  canvas.scaleMode = CanvasScaleMode::ConstantPhysicalSize;
  GameObject& panel = scene->CreateObject("Panel", &root);
  panel.AddComponent<RectTransform>().sizeDelta = {900, 400};
  GameObject& list = scene->CreateObject("List", &panel);
  auto& listRect = list.AddComponent<RectTransform>();
  listRect.sizeDelta = {440, 400};
  // 460 across plus the list's own 440 makes up the panel's 900, a place that the 440 wide
  // portrait panel has no room for.
  listRect.SetAnchoredPosition({460, 0});
  auto& fit = panel.AddComponent<FitToScreen>();
  fit.MaxScale = 2;
  fit.PortraitSize = {440, 800};
  // Each entry gives a rect, its portrait position and its portrait size. The list moves 400 down
  // and becomes 380 tall, ending at 780 of the panel's 800.
  fit.Portrait = {{&listRect, {0, -400}, {0, 380}}};

  struct Case {
    Vec2 screen;
    Vec4 insets;  ///< left, right, top, bottom
    bool upright;
  };
  const Vec2 saved = Canvas::screenSize();
  // The order matters: the third case has to undo what the upright second one changed. 760x720 is
  // barely wider than tall and still keeps the design.
  for (const Case& c : {Case{{1280, 720}, {0, 0, 0, 0}, false}, Case{{720, 1280}, {0, 0, 100, 40}, true},
                        Case{{1280, 720}, {120, 0, 0, 40}, false}, Case{{760, 720}, {0, 0, 0, 0}, false}}) {
    SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
    Canvas::SetScreenSize(c.screen);
    Screen::safeInsets = c.insets;
    fit.Fit();
    EXPECT_EQ(fit.portrait, c.upright);
    const auto& rt = *panel.GetComponent<RectTransform>();
    EXPECT_EQ(rt.sizeDelta, c.upright ? Vec2(440, 800) : Vec2(900, 400));
    EXPECT_EQ(listRect.sizeDelta, c.upright ? Vec2(440, 380) : Vec2(440, 400));  // 0: the design's width
    EXPECT_EQ(listRect.anchoredPosition(), c.upright ? Vec2(0, -400) : Vec2(460, 0));
    // Inside the safe area, a margin clear of each inset, and centred between them.
    const Rect shown = rt.CanvasRect();
    const Rect safe = canvas.SafeRect();
    // Margin is not set in this test, so the bounds read it from the component.
    EXPECT_GE(shown.min.x, safe.min.x + fit.Margin - 1e-3f);
    EXPECT_GE(shown.min.y, safe.min.y + fit.Margin - 1e-3f);
    EXPECT_LE(shown.max().x, safe.max().x - fit.Margin + 1e-3f);
    EXPECT_LE(shown.max().y, safe.max().y - fit.Margin + 1e-3f);
    // Uneven insets move the centre: 100 off the top and 40 off the bottom put it (100 - 40) / 2 =
    // 30 lower, in the insets' units.
    EXPECT_NEAR(shown.min.x + shown.size.x / 2, safe.min.x + safe.size.x / 2, 1e-3f);
    EXPECT_NEAR(shown.min.y + shown.size.y / 2, safe.min.y + safe.size.y / 2, 1e-3f);
  }
  Screen::safeInsets = {0, 0, 0, 0};
  Canvas::SetScreenSize(saved);
}

// Too short for its parts at full size: the panel keeps its scale and is cut to the room, and a
// taller screen gives the height back.
TEST_F(MenuWidgetsTest, APanelAtItsSmallestScaleIsCutToTheRoomInsteadOfShrinking) {
  FitToScreen& fit = ShortPanel({600, 800});
  GameObject& panel = fit.gameObject();
  auto& rt = *panel.GetComponent<RectTransform>();
  const Canvas& canvas = *rt.canvas();

  struct Case {
    Vec2 screen;  ///< dp: no density reported
    float scale;
    float height;  ///< the panel's own, before its scale
  };
  const Vec2 saved = Canvas::screenSize();
  for (const Case& c : {Case{{1280, 720}, 1, 700}, Case{{1280, 1640}, 1.5f, 800}, Case{{1280, 1000}, 1.225f, 800},
                        Case{{610, 400}, 0.98333f, 386.44f}, Case{{1280, 720}, 1, 700}}) {
    SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
    Canvas::SetScreenSize(c.screen);
    fit.Fit();
    EXPECT_NEAR(panel.transform().localScale().x, c.scale, 1e-4f);
    EXPECT_NEAR(rt.rect().size.y, c.height, 0.01f);
    EXPECT_FLOAT_EQ(rt.rect().size.x, 600);
    const Rect shown = rt.CanvasRect();
    const Rect all = canvas.rect();
    EXPECT_GE(shown.min.x, all.min.x + 10 - 1e-3f);
    EXPECT_GE(shown.min.y, all.min.y + 10 - 1e-3f);
    EXPECT_LE(shown.max().x, all.max().x - 10 + 1e-3f);
    EXPECT_LE(shown.max().y, all.max().y - 10 + 1e-3f);
  }
  Canvas::SetScreenSize(saved);
}

// A landscape screen too short for the design at its smallest scale takes the wide arrangement
// when that fits across; one wide enough for neither, or tall enough for the design, keeps the
// design, and each turn back restores it.
TEST_F(MenuWidgetsTest, AShortWideScreenTakesTheWidePlacesOnlyWhereTheyFit) {
  FitToScreen& fit = ShortPanel({600, 800});
  GameObject& panel = fit.gameObject();
  auto& rt = *panel.GetComponent<RectTransform>();
  const Canvas& canvas = *rt.canvas();
  GameObject& button = scene->CreateObject("Button", &panel);
  auto& buttonRect = button.AddComponent<RectTransform>();
  buttonRect.sizeDelta = {600, 60};
  fit.PortraitSize = {400, 900};
  fit.WideSize = {800, 500};
  fit.Wide = {{&buttonRect, {620, 0}, {180, 0}}};

  struct Case {
    Vec2 screen;  ///< dp: no density reported
    bool wide, upright;
  };
  const Vec2 saved = Canvas::screenSize();
  for (const Case& c : {Case{{1280, 720}, true, false}, Case{{1280, 1000}, false, false},
                        Case{{700, 650}, false, false}, Case{{820, 700}, true, false},
                        Case{{720, 1280}, false, true}, Case{{1280, 720}, true, false}}) {
    SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
    Canvas::SetScreenSize(c.screen);
    fit.Fit();
    EXPECT_EQ(fit.wide, c.wide);
    EXPECT_EQ(fit.portrait, c.upright);
    EXPECT_FLOAT_EQ(rt.rect().size.x, c.wide ? 800 : c.upright ? 400 : 600);
    EXPECT_EQ(buttonRect.sizeDelta, c.wide ? Vec2(180, 60) : Vec2(600, 60));  // 0: the design's height
    EXPECT_EQ(buttonRect.anchoredPosition(), c.wide ? Vec2(620, 0) : Vec2(0, 0));
    const Rect shown = rt.CanvasRect();
    const Rect all = canvas.rect();
    EXPECT_GE(shown.min.x, all.min.x + 10 - 1e-3f);
    EXPECT_LE(shown.max().x, all.max().x - 10 + 1e-3f);
    EXPECT_LE(shown.max().y, all.max().y - 10 + 1e-3f);
  }
  Canvas::SetScreenSize(saved);
}

// A copy of a tree made while upright (a faction row made from the sample) turns back to the
// design's places, and one made on a wide screen turns upright, as the original does.
TEST_F(MenuWidgetsTest, UprightPlacesTravelWithACopyAndTurnBothWays) {
  GameObject& root = scene->CreateObject("Canvas");
  root.AddComponent<RectTransform>();
  root.AddComponent<Canvas>().scaleMode = CanvasScaleMode::ConstantPhysicalSize;
  GameObject& row = scene->CreateObject("Row", &root);
  row.AddComponent<RectTransform>().sizeDelta = {600, 120};
  GameObject& name = scene->CreateObject("Name", &row);
  auto& nameRect = name.AddComponent<RectTransform>();
  nameRect.sizeDelta = {250, 58};
  nameRect.SetAnchoredPosition({66, -4});
  auto& places = row.AddComponent<UprightPlaces>();
  auto place = [](RectTransform* target, Vec2 position, Vec2 size) {
    UprightPlaces::Place p;
    p.Target = target;
    p.Position = position;
    p.Size = size;
    return p;
  };
  places.Places = {place(row.GetComponent<RectTransform>(), {0, 0}, {340, 190}), place(&nameRect, {10, -70}, {160, 0})};

  const Vec2 saved = Canvas::screenSize();
  auto check = [](const GameObject& r, bool upright) {
    const RectTransform* n = r.Find("Name")->GetComponent<RectTransform>();
    EXPECT_EQ(r.GetComponent<RectTransform>()->sizeDelta, upright ? Vec2(340, 190) : Vec2(600, 120));
    EXPECT_EQ(n->sizeDelta, upright ? Vec2(160, 58) : Vec2(250, 58));  // 0: the design's height
    EXPECT_EQ(n->anchoredPosition(), upright ? Vec2(10, -70) : Vec2(66, -4));
  };
  Canvas::SetScreenSize({1280, 720});
  Step();
  GameObject& wideCopy = scene->Instantiate(row, &root);
  Canvas::SetScreenSize({720, 1280});
  Step();
  GameObject& uprightCopy = scene->Instantiate(row, &root);
  for (const GameObject* r : {&row, &wideCopy, &uprightCopy}) check(*r, true);
  Canvas::SetScreenSize({1280, 720});
  Step();
  for (const GameObject* r : {&row, &wideCopy, &uprightCopy}) check(*r, false);
  Canvas::SetScreenSize(saved);
}

// Rows of 100 with 10 between them in a list 320 tall: three at a time, the arrows shown only
// while there is somewhere to go, a row added at the end scrolled to, and a shorter list never
// left with room to spare at its end.
TEST_F(MenuWidgetsTest, AListShowsTheRowsThatFitAndScrollsByRows) {
  GameObject& root = scene->CreateObject("Canvas");
  root.AddComponent<RectTransform>();
  root.AddComponent<Canvas>().scaleMode = CanvasScaleMode::ConstantPhysicalSize;
  GameObject& list = scene->CreateObject("List", &root);
  list.AddComponent<RectTransform>().sizeDelta = {300, 320};
  auto& group = list.AddComponent<LayoutGroup>();
  group.kind = LayoutKind::Vertical;
  group.spacing = {0, 10};
  auto button = [&](const char* n) -> Button& { return scene->CreateObject(n, &root).AddComponent<Button>(); };
  Button& back = button("Back");
  Button& forward = button("Forward");
  std::vector<GameObject*> rows;
  auto addRow = [&] {
    GameObject& r = scene->CreateObject("Row " + std::to_string(rows.size()), &list);
    r.AddComponent<RectTransform>().sizeDelta = {300, 100};
    rows.push_back(&r);
  };
  for (int i = 0; i < 5; ++i) addRow();
  auto& scroller = list.AddComponent<RowScroller>();
  scroller.Back = &back;
  scroller.Forward = &forward;
  scroller.Awake();  // the arrows were given after it woke
  Step();
  auto shown = [&] {
    std::string s;
    for (const GameObject* r : rows) s += r->activeSelf() ? '#' : '.';
    return s + (back.gameObject().activeSelf() ? " back" : "") +
           (forward.gameObject().activeSelf() ? " forward" : "");
  };
  EXPECT_EQ(shown(), "###.. forward");
  forward.Click();
  EXPECT_EQ(shown(), ".###. back forward");
  scroller.Scroll(5);
  EXPECT_EQ(shown(), "..### back");
  back.Click();
  back.Click();
  EXPECT_EQ(shown(), "###.. forward");
  addRow();
  Step();
  EXPECT_EQ(shown(), "...### back");
  // The middle rows go: the list starts earlier rather than show one row with room for three.
  for (int i = 1; i <= 3; ++i) scene->DestroyImmediate(*rows[static_cast<std::size_t>(i)]);
  rows.erase(rows.begin() + 1, rows.begin() + 4);  // gone with their objects
  Step();
  EXPECT_EQ(shown(), "###");
  // Taller rows: fewer fit, and one always shows even in a list too short for it.
  for (GameObject* r : rows) r->GetComponent<RectTransform>()->sizeDelta.y = 400;
  Step();
  EXPECT_EQ(shown(), "#.. forward");
}

}  // namespace
}  // namespace rts
