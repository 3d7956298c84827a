/*
 * Checks the UI from rectangles up to a whole menu: layout, hit testing, pointer events, widgets
 * and loading from JSON. A canvas scales its units to the screen, and children get their
 * rectangles from anchors, pivot and size relative to the parent. Rectangles are read right after
 * a change, with no frame stepped between. Clicks come either straight from a widget or through an
 * event system that hit-tests pointer positions. The screen size is static and shared by the
 * canvases, so the fixture sets it before and after each test.
 */
#include "platform/ui/ui.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/scene_fixture.h"

#include "platform/content/content.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace rts {
namespace {

/// A menu controller with operations bound from content.
class TestMenu : public Component {
  RTS_COMPONENT(TestMenu)
 public:
  // Records both bound calls and code listeners in one list, so their relative order can be
  // compared.
  std::vector<std::string> calls;
  void AddFaction() { calls.push_back("AddFaction"); }
  void UpdateMap() { calls.push_back("UpdateMap"); }
  // Bound calls in content name a component and one of these operations. The loader also checks
  // the names against this list and prints it in its error.
  RTS_INVOKABLES(TestMenu, RTS_INVOKABLE_ENTRY(TestMenu, "AddFaction", &TestMenu::AddFaction),
                 RTS_INVOKABLE_ENTRY(TestMenu, "UpdateMap", &TestMenu::UpdateMap))
};

class UiTest : public testing::SceneFixture {
 protected:
  UiTest() {
    Canvas::SetScreenSize({1280, 720});
  }
  // Puts the static size back, since tests change it and later ones count on one pixel per unit.
  ~UiTest() override { Canvas::SetScreenSize({1280, 720}); }

  /// A screen-space canvas at the reference resolution (one pixel per unit).
  GameObject& MakeCanvas(int sortingOrder = 0) {
    GameObject& o = scene->CreateObject("Canvas");
    o.AddComponent<RectTransform>();
    o.AddComponent<Canvas>().sortingOrder = sortingOrder;
    return o;
  }
  /// A widget anchored at its parent's bottom-left corner, placed by that corner.
  GameObject& MakeWidget(GameObject& parent, std::string name, Vec2 corner, Vec2 size) {
    GameObject& o = scene->CreateObject(std::move(name), &parent);
    auto& r = o.AddComponent<RectTransform>();
    // With anchors and pivot all at (0, 0), the anchored position is the offset from the parent's
    // lower-left corner to the widget's own.
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.sizeDelta = size;
    r.SetAnchoredPosition(corner);
    return o;
  }
  GameObject& MakeButton(GameObject& parent, std::string name, Vec2 corner, Vec2 size) {
    GameObject& o = MakeWidget(parent, std::move(name), corner, size);
    // The image is the graphic that a pointer ray hits, and the button is the selectable that
    // receives the click.
    o.AddComponent<Image>();
    o.AddComponent<Button>();
    return o;
  }

};

TEST_F(UiTest, ScreenPointsMapIntoRectanglesAtAnyScreenSize) {
  GameObject& canvas = MakeCanvas();
  GameObject& panel = MakeWidget(canvas, "Panel", {10, 20}, {200, 100});
  auto& r = *panel.GetComponent<RectTransform>();
  EXPECT_EQ(r.ScreenRect(), (Rect{{10, 20}, {200, 100}}));

  // Twice the reference resolution: everything doubles, local points stay in canvas units.
  Canvas::SetScreenSize({2560, 1440});
  EXPECT_EQ(r.ScreenRect(), (Rect{{20, 40}, {400, 200}}));
  Vec2 local;
  // The pixel (30, 60) is (15, 30) in canvas units at scale 2. Taking off the panel's corner (10,
  // 20) leaves (5, 10), since its pivot is that corner.
  ASSERT_TRUE(ScreenPointToLocalPointInRectangle(r, {30, 60}, nullptr, local));
  EXPECT_EQ(local, Vec2(5, 10));
  EXPECT_TRUE(RectangleContainsScreenPoint(r, {30, 60}));
  EXPECT_FALSE(RectangleContainsScreenPoint(r, {19, 60}));
  EXPECT_FALSE(RectangleContainsScreenPoint(r, {420, 60}));  // max edge is outside

  // Stretched anchors follow the parent; a centred pivot measures from the middle.
  GameObject& fill = scene->CreateObject("Fill", &panel);
  auto& f = fill.AddComponent<RectTransform>();
  f.anchorMin = {0, 0};
  f.anchorMax = {1, 1};
  // Between stretched anchors sizeDelta is added to the parent's size: 200 - 20 = 180 by 100 - 20
  // = 80. The default centre pivot puts the minimum at (-90, -40).
  f.sizeDelta = {-20, -20};
  EXPECT_EQ(f.rect(), (Rect{{-90, -40}, {180, 80}}));
  ASSERT_TRUE(ScreenPointToLocalPointInRectangle(f, {220, 140}, nullptr, local));
  EXPECT_EQ(local, Vec2(0, 0));  // the panel's centre, in pixels (110, 70) × 2

  // A wider screen than the layout: the scale blends width and height.
  Canvas::SetScreenSize({1280, 1440});
  // The width asks for scale 1 and the height for scale 2. The blend is their geometric mean √2,
  // not the average 1.5.
  EXPECT_FLOAT_EQ(canvas.GetComponent<Canvas>()->scaleFactor(), std::sqrt(2.f));
  // Dividing the pixels by the scale gives the canvas about 1018 units of height, more than the
  // 720 of the reference layout.
  EXPECT_FLOAT_EQ(canvas.GetComponent<Canvas>()->rect().size.y, 1440 / std::sqrt(2.f));

  // A widget under no canvas has no screen place.
  GameObject& loose = scene->CreateObject("Loose");
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(loose.AddComponent<RectTransform>(), {0, 0}, nullptr, local));
}

TEST_F(UiTest, WorldSpaceCanvasNeedsACamera) {
  // A bar 2 m × 1 m (200 × 100 units at 0.01 m each) facing a camera that looks down -z.
  GameObject& bar = scene->CreateObject("HoverBar");
  bar.transform().SetLocalPosition({0, 0, -5});
  bar.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  bar.AddComponent<RectTransform>().sizeDelta = {200, 100};
  bar.AddComponent<Canvas>().renderMode = CanvasRenderMode::WorldSpace;
  // The camera shows 20 m across 200 pixels, so 10 pixels make a metre, and the world origin is at
  // pixel (100, 100).
  ScreenProjection camera{glm::ortho(-10.f, 10.f, -10.f, 10.f, -100.f, 100.f), {0, 0}, {200, 200}};

  const auto& r = *bar.GetComponent<RectTransform>();
  Vec2 local;
  // The point is 5 and 2 pixels from the centre, that is 0.5 m and 0.2 m, which at 0.01 m per unit
  // is (50, 20).
  ASSERT_TRUE(ScreenPointToLocalPointInRectangle(r, {105, 102}, &camera, local));
  EXPECT_NEAR(local.x, 50, 1e-3f);
  EXPECT_NEAR(local.y, 20, 1e-3f);
  EXPECT_TRUE(RectangleContainsScreenPoint(r, {109, 104}, &camera));
  // The bar is 2 m wide, so its right edge is 10 pixels from the centre, at 110.
  EXPECT_FALSE(RectangleContainsScreenPoint(r, {111, 100}, &camera));
  // Without a camera there is no way from the screen to a canvas in the world, so the call reports
  // failure.
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(r, {105, 102}, nullptr, local));
  // Corner 2 is the upper right and corner 0 the lower left. The latter lies at x = -1 m, which is
  // pixel 90.
  EXPECT_NEAR(r.WorldCorners()[2].x, 1, 1e-5f);
  EXPECT_NEAR(r.WorldCorners()[2].y, 0.5f, 1e-5f);
  EXPECT_NEAR(camera.WorldToScreen(r.WorldCorners()[0]).x, 90, 1e-3f);

  // Seen edge-on, no point of the screen lies on it.
  ScreenProjection side{glm::ortho(-10.f, 10.f, -10.f, 10.f, -100.f, 100.f) *
                            glm::lookAt(Vec3(0, 0, -5), Vec3(1, 0, -5), Vec3(0, 1, 0)),
                        {0, 0}, {200, 200}};
  // This camera looks along +x, parallel to the bar's plane, so the line through the pixel never
  // meets it.
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(r, {100, 100}, &side, local));
}

TEST_F(UiTest, FillBarTakesItsWidthFromTheRatio) {
  GameObject& canvas = MakeCanvas();
  GameObject& back = scene->CreateObject("Empty", &canvas);
  auto& b = back.AddComponent<RectTransform>();
  b.sizeDelta = {200, 20};
  back.transform().SetLocalPosition({50, 10, 0});
  GameObject& full = scene->CreateObject("Full", &canvas);
  auto& f = full.AddComponent<RectTransform>();
  f.sizeDelta = {200, 10};

  struct Case {
    float ratio;
    float width;
    float x;
  };
  // The background is 200 wide and centred on x = 50, so its left edge is at -50. A ratio of 0.25
  // gives width 50 and centre -50 + 25 = -25. Ratios below 0 or above 1 are clamped, and NaN
  // counts as empty.
  for (const Case& c : {Case{0.25f, 50, -25}, Case{1, 200, 50}, Case{0, 0, -50}, Case{-0.5f, 0, -50},
                        Case{3, 200, 50}, Case{std::numeric_limits<float>::quiet_NaN(), 0, -50}}) {
    SCOPED_TRACE(c.ratio);
    // The same bar is reused from case to case, so its width must be derived from the background.
    // Scaling its own width would leave it stuck at 0 after the empty case.
    SetFillBar(b, f, c.ratio);
    EXPECT_EQ(f.size(), Vec2(c.width, 10));
    EXPECT_EQ(full.transform().localPosition(), Vec3(c.x, 10, 0));
    // Its left edge is the background's.
    EXPECT_EQ(f.CanvasRect().min.x, b.CanvasRect().min.x);
  }

  // An image can also draw only part of its width.
  f.sizeDelta = {200, 10};
  auto& img = full.AddComponent<Image>();
  img.imageType = ImageType::Filled;
  img.SetFillAmount(0.5f);
  // The rectangle runs from -100 to 100 around its centre. Half the fill keeps the left 100 units
  // and leaves the height alone.
  EXPECT_EQ(img.DrawnRect(), (Rect{{-100, -5}, {100, 10}}));
  img.SetFillAmount(7);
  EXPECT_EQ(img.fillAmount, 1);
}

TEST_F(UiTest, ButtonTellsBoundCallsThenListenersAndPointerEvents) {
  GameObject& canvas = MakeCanvas();
  auto& menu = canvas.AddComponent<TestMenu>();
  GameObject& o = MakeButton(canvas, "Add", {100, 100}, {160, 40});
  auto& button = *o.GetComponent<Button>();
  // A bound call holds a target object and two names, which are looked up when the button is
  // clicked.
  button.onClick.calls.push_back({Ref<GameObject>(&canvas), "TestMenu", "AddFaction"});
  // The returned id is the handle for taking the listener off again; a lambda cannot be compared
  // to find it.
  const int id = button.onClick.AddListener([&] { menu.calls.push_back("listener"); });
  std::vector<std::string> pointer;
  button.onPointerEnter.AddListener([&] { pointer.push_back("enter"); });
  button.onPointerExit.AddListener([&] { pointer.push_back("exit"); });

  EXPECT_TRUE(button.Click());
  EXPECT_EQ(menu.calls, (std::vector<std::string>{"AddFaction", "listener"}));

  button.onClick.RemoveListener(id);
  button.interactable = false;
  // A button that is not interactable refuses the click and tells neither bound calls nor
  // listeners, so the list below gains a single entry from the later click.
  EXPECT_FALSE(button.Click());
  button.interactable = true;
  EXPECT_TRUE(button.Click());
  EXPECT_EQ(menu.calls, (std::vector<std::string>{"AddFaction", "listener", "AddFaction"}));

  // Through the pointer: moving on and off, a tap, and a press dragged off the button.
  auto& events = scene->CreateObject("EventSystem").AddComponent<EventSystem>();
  menu.calls.clear();
  events.ProcessPointer({110, 110}, false);
  EXPECT_EQ(events.hovered(), &button);
  EXPECT_TRUE(events.pointerOverUI());
  // The second argument says whether the pointer is pressed. A press and a release over the same
  // button make one click.
  events.ProcessPointer({120, 110}, true);
  events.ProcessPointer({120, 110}, false);
  EXPECT_EQ(menu.calls, (std::vector<std::string>{"AddFaction"}));
  // The press starts on the button but the release comes elsewhere, so no click follows and the
  // count stays at 1.
  events.ProcessPointer({120, 110}, true);
  events.ProcessPointer({500, 500}, true);
  events.ProcessPointer({500, 500}, false);
  EXPECT_FALSE(events.pointerOverUI());
  EXPECT_EQ(menu.calls.size(), 1u);
  events.ProcessPointer({110, 110}, false);
  // A pointer that disappears counts as leaving, which supplies the last "exit". Moving within the
  // button earlier added no second "enter".
  events.PointerGone();
  EXPECT_EQ(pointer, (std::vector<std::string>{"enter", "exit", "enter", "exit"}));

  // A bound call to an operation that is not there is reported when clicked.
  button.onClick.calls.push_back({{}, "TestMenu", "Quit"});
  button.Click();
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"[Button]: 'Add' has no TestMenu to call Quit on"}));
}

TEST_F(UiTest, CopiedButtonsKeepBoundCallsButNotCodeListeners) {
  // A pooled task button: the template's bound call points inside the copied tree.
  GameObject& canvas = MakeCanvas();
  GameObject& base = MakeButton(canvas, "TaskButton", {0, 0}, {50, 50});
  auto& menu = base.AddComponent<TestMenu>();
  base.GetComponent<Button>()->onClick.calls.push_back({Ref<GameObject>(&base), "TestMenu", "UpdateMap"});
  int heard = 0;
  base.GetComponent<Button>()->onClick.AddListener([&] { ++heard; });

  // The bound target is the button's own object, so it is remapped to the copy. The listener is a
  // closure made in code for the original and stays behind.
  GameObject& copy = scene->Instantiate(base, &canvas);
  copy.GetComponent<Button>()->Click();
  EXPECT_EQ(copy.GetComponent<TestMenu>()->calls, (std::vector<std::string>{"UpdateMap"}));
  // The click on the copy must not reach the original's menu, as it would if the target were
  // copied as it stood.
  EXPECT_TRUE(menu.calls.empty());
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(copy.GetComponent<Button>()->onClick.listenerCount(), 0u);
}

TEST_F(UiTest, HitTestingFindsTheTopmostWidget) {
  GameObject& canvas = MakeCanvas();
  GameObject& panel = MakeWidget(canvas, "Panel", {0, 0}, {400, 300});
  panel.AddComponent<Image>();
  GameObject& ok = MakeButton(panel, "Ok", {50, 50}, {100, 40});
  GameObject& label = MakeWidget(ok, "Label", {0, 0}, {100, 40});
  label.AddComponent<Text>().raycastTarget = false;
  // It covers the same rectangle as "Ok" and was created later, so it would win the hit test if it
  // were active.
  GameObject& hidden = MakeButton(panel, "Hidden", {50, 50}, {100, 40});
  hidden.SetActive(false);
  // A later canvas with a higher order lies over the first.
  GameObject& popup = MakeCanvas(5);
  // The dialog starts at (300, 250) and overlaps the panel, which ends at (400, 300). The point
  // (350, 280) lies in both, and the canvas with sorting order 5 wins.
  GameObject& dialog = MakeButton(popup, "Dialog", {300, 250}, {200, 200});

  struct Case {
    Vec2 point;
    const GameObject* graphic;
    const GameObject* selectable;
  };
  for (const Case& c : {Case{{60, 60}, &ok, &ok},                // the label lets the click through
                        Case{{10, 10}, &panel, nullptr},        // a background stops it, selects nothing
                        Case{{350, 280}, &dialog, &dialog},     // over the panel, under the popup
                        Case{{700, 600}, nullptr, nullptr}}) {  // over the world
    SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.y);
    // The two results differ on purpose: the graphic is what the pointer is over and blocks the
    // world behind it, while the selectable is what would react and may be null.
    const UiHit hit = RaycastUI(*scene, c.point);
    EXPECT_EQ(hit.graphic ? &hit.graphic->gameObject() : nullptr, c.graphic);
    EXPECT_EQ(hit.selectable ? &hit.selectable->gameObject() : nullptr, c.selectable);
    EXPECT_EQ(IsPointerOverUI(*scene, c.point), c.graphic != nullptr);
  }
  // A disabled button still covers its rectangle but is nobody's target.
  ok.GetComponent<Button>()->SetEnabled(false);
  EXPECT_EQ(RaycastUI(*scene, {60, 60}).selectable, nullptr);
  popup.SetActive(false);
  // Without the popup the same point falls through to the panel beneath.
  EXPECT_EQ(&RaycastUI(*scene, {350, 280}).graphic->gameObject(), &panel);
}

TEST_F(UiTest, LayoutGroupLinesUpTheShownChildren) {
  GameObject& canvas = MakeCanvas();
  GameObject& grid = MakeWidget(canvas, "TaskButtons", {0, 0}, {250, 300});
  auto& g = grid.AddComponent<LayoutGroup>();
  g.cellSize = {100, 50};
  g.spacing = {10, 5};
  // The four numbers are left, right, top and bottom.
  g.padding = {10, 0, 20, 0};
  std::vector<GameObject*> buttons;
  // Positions of 999 and sizes of 1 are far from any cell, so the checks pass only if the group
  // overrides both.
  for (int i = 0; i < 4; ++i)
    buttons.push_back(&MakeButton(grid, fmt::format("B{}", i), {999, 999}, {1, 1}));
  buttons[1]->SetActive(false);  // a hidden pool entry takes no cell

  auto rectOf = [](GameObject* o) { return o->GetComponent<RectTransform>()->CanvasRect(); };
  // Two columns fit in 250 - 10; rows run down from the top edge (canvas y 300 - 360 = -60).
  EXPECT_EQ(rectOf(buttons[0]), (Rect{{-630, -130}, {100, 50}}));
  // The hidden button is passed over, so this one takes the second cell: -630 + 100 + 10 = -520.
  EXPECT_EQ(rectOf(buttons[2]), (Rect{{-520, -130}, {100, 50}}));
  // A third column would need 320 units, so this one wraps to a new row, lower by the cell height
  // and the spacing: -130 - 50 - 5 = -185.
  EXPECT_EQ(rectOf(buttons[3]), (Rect{{-630, -185}, {100, 50}}));

  g.kind = LayoutKind::Horizontal;
  buttons[1]->SetActive(true);
  buttons[0]->GetComponent<RectTransform>()->sizeDelta = {30, 20};
  // A horizontal group uses the children's own widths instead of the cell size: padding 10, the
  // first button's 30, then spacing 10.
  EXPECT_EQ(rectOf(buttons[1]).min.x, -640 + 10 + 30 + 10);
  buttons[2]->GetComponent<RectTransform>()->ignoreLayout = true;
  // A child that opts out goes back to its own anchored position, measured from the grid's
  // lower-left corner.
  EXPECT_EQ(rectOf(buttons[2]).min, Vec2(-640 + 999, -360 + 999));
}

TEST_F(UiTest, DropdownAndInputFieldReportChoices) {
  GameObject& canvas = MakeCanvas();
  auto& maps = MakeWidget(canvas, "Maps", {0, 0}, {100, 30}).AddComponent<Dropdown>();
  std::vector<int> chosen;
  maps.onValueChanged.AddListener([&](int v) { chosen.push_back(v); });
  maps.SetValue(2);  // no options yet: ignored
  maps.AddOptions(std::vector<std::string>{"Island", "Desert", "Canyon"});
  EXPECT_TRUE(maps.Select(2));
  // Index 2 is already chosen, so clamping 9 to it changes nothing and sends no notice. That is
  // why the list below holds just 2 and 0.
  maps.SetValue(9);     // clamped to the last
  maps.SetValue(-1);    // clamped to the first
  // Select refuses an index that does not exist, where SetValue clamps it.
  EXPECT_FALSE(maps.Select(3));
  maps.SetValueWithoutNotify(1);
  EXPECT_EQ(maps.captionText(), "Desert");
  EXPECT_EQ(chosen, (std::vector<int>{2, 0}));
  maps.ClearOptions();
  EXPECT_EQ(maps.value(), 0);
  EXPECT_EQ(maps.captionText(), "");

  auto& population = MakeWidget(canvas, "Population", {0, 40}, {100, 30}).AddComponent<InputField>();
  population.contentType = InputContentType::IntegerNumber;
  struct Case {
    const char* typed;
    const char* kept;
  };
  // Validation drops characters one by one rather than rejecting the text. A minus sign is kept
  // only at the front, so "4-2" becomes "42", and without its point "1.5" becomes "15".
  for (const Case& c : {Case{"12", "12"}, Case{"-3", "-3"}, Case{"4-2", "42"}, Case{"ab", ""},
                        Case{"1.5", "15"}}) {
    EXPECT_EQ(population.Validate(c.typed), c.kept) << c.typed;
  }
  // The setup menu's rule: a number below the minimum puts the minimum back.
  std::vector<std::string> heard;
  population.onValueChanged.AddListener([&](const std::string& t) { heard.push_back("changed " + t); });
  population.onEndEdit.AddListener([&](const std::string& t) {
    heard.push_back("end " + t);
    // The handler writes to the field while Submit is still reporting. That raises a further
    // change notice but no second end of editing, so it does not loop.
    if (std::stoi(t) < 5) population.SetText("5");
  });
  EXPECT_TRUE(population.Submit("3"));
  EXPECT_EQ(population.text(), "5");
  EXPECT_EQ(heard, (std::vector<std::string>{"changed 3", "end 3", "changed 5"}));

  auto& name = MakeWidget(canvas, "Name", {0, 80}, {100, 30}).AddComponent<InputField>();
  name.characterLimit = 4;
  name.SetText("Açores");  // four characters, five bytes
  // The limit counts characters, not bytes: ç takes two bytes in UTF-8, so cutting after four
  // bytes would leave "Aço".
  EXPECT_EQ(name.text(), "Açor");
  name.interactable = false;
  EXPECT_FALSE(name.Submit("Lisboa"));
  EXPECT_EQ(name.text(), "Açor");
}

TEST_F(UiTest, WidgetTreeLoadsFromContentWithPreciseErrors) {
  TypeRegistry types;
  RegisterPlatformTypes(types);
  // Must come before loading: the files name TestMenu as a component, and its operations are
  // needed to check the bound method names.
  types.Component<TestMenu>();
  Content content;
  const bool ok = content.LoadTexts(
      {{"sprites.json", R"({"kind": "assets", "items": {
          "panel_bg": {"type": "Sprite", "color": "#202020"}}})"},
       {"menu.json", R"({"kind": "template",
          "components": [{"type": "RectTransform"}, {"type": "Canvas", "referenceResolution": [640, 360]},
                         {"type": "TestMenu"}],
          "children": [{"name": "Panel",
            "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                            "sizeDelta": [0, 0]},
                           {"type": "Image", "sprite": "panel_bg"}],
            "children": [
              {"name": "Add", "position": [0, -100, 0],
               "components": [{"type": "RectTransform", "sizeDelta": [160, 40]}, {"type": "Image"},
                              {"type": "Button", "onClick": [{"target": "", "component": "TestMenu",
                                                               "method": "AddFaction"}]}],
               "children": [{"name": "Label", "components": [
                 {"type": "RectTransform"}, {"type": "Text", "text": "Add faction", "raycastTarget": false,
                  "alignment": "MiddleCenter"}]}]},
              {"name": "Maps",
               "components": [{"type": "RectTransform"},
                              {"type": "Dropdown", "options": [{"text": "Island"}, {"text": "Desert"}],
                               "value": 1,
                               "onValueChanged": [{"target": "", "component": "TestMenu",
                                                   "method": "UpdateMap"}]}]}]}]})"},
       {"broken.json", R"({"kind": "template",
          "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "TestMenu"}],
          "children": [
            {"name": "Bar", "components": [{"type": "RectTransform"},
                                           {"type": "Image", "fillAmount": "full"}]},
            {"name": "Quit", "components": [{"type": "Button", "onClick": [
              {"target": "", "component": "TestMenu", "method": "AddFactoin"}]}]}]})"}},
      types);
  EXPECT_FALSE(ok);
  // The errors all come from the broken file and carry the path to the faulty value. A bad value
  // does not stop the check, so one load reports three separate mistakes.
  EXPECT_EQ(content.errors(),
            (std::vector<std::string>{
                "broken.json: /children/0/components/1/fillAmount: expected a number, got \"full\"",
                "broken.json: /children/1/components/0/onClick/0/method: expected an operation of "
                "TestMenu (AddFaction, UpdateMap), got \"AddFactoin\"",
                "broken.json: /children/1/components/0: object 'Quit': a Button needs a RectTransform on the same object"}));

  // The good file builds a working tree: half the reference resolution is half the scale.
  Canvas::SetScreenSize({320, 180});
  GameObject& menu = scene->Instantiate(*content.FindTemplate("menu"));
  auto& add = *menu.Find("Panel/Add")->GetComponent<RectTransform>();
  // Add is centred 100 units below the middle of the 640 by 360 canvas, at (320, 80). Its 160 by
  // 40 rectangle therefore starts at (240, 60), and half scale gives (120, 30) and (80, 20).
  EXPECT_EQ(add.ScreenRect(), (Rect{{120, 30}, {80, 20}}));
  EXPECT_EQ(menu.Find("Panel")->GetComponent<Image>()->DrawnColor(),
            content.Find<Sprite>("panel_bg")->color);

  auto& events = menu.AddComponent<EventSystem>();
  // The point is the middle of the button: 120 + 40 and 30 + 10.
  events.ProcessPointer({160, 40}, true);  // on the label, which lets the tap through
  events.ProcessPointer({160, 40}, false);
  auto& maps = *menu.Find("Panel/Maps")->GetComponent<Dropdown>();
  // The starting value comes from the file and raises no notice: the list checked at the end has a
  // single "UpdateMap", from the Select below.
  EXPECT_EQ(maps.captionText(), "Desert");
  maps.Select(0);
  EXPECT_EQ(menu.GetComponent<TestMenu>()->calls, (std::vector<std::string>{"AddFaction", "UpdateMap"}));
}

}  // namespace
}  // namespace rts
