/*
 * Feeds small JSON texts to Content and checks both outcomes: good files become templates, assets
 * and scenes whose references point at real objects, and broken ones are refused with exact
 * messages. The types defined first are test doubles that hand their fields to a FieldVisitor;
 * Types() registers them, and each load is given that registry. The tests share a fixture, so
 * every test starts with its own registry and an empty Content. The scene test goes one step
 * further and plays loaded content through SceneManager, which has to be given the Content before
 * it can load a scene by name.
 */
#include "platform/content/content.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/scene_manager.h"
#include "support/scene_fixture.h"

namespace rts {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

enum class Stance { Passive, Defensive, Aggressive };
}  // namespace
}  // namespace rts
// The names follow the order of the enumerators, and the "bad enum" case expects them listed in
// that same order. The line stands outside the unnamed namespace, which is closed before it and
// reopened after it.
RTS_ENUM_NAMES(rts::Stance, "Passive", "Defensive", "Aggressive");

namespace rts {
namespace {

// The only asset type registered here. It is reached by name from a Mover's `kind` and itself
// points on to a template through `capital`, so one load exercises references in both directions
// between assets and templates.
struct Kind : Asset {
  RTS_ASSET(Kind)
  std::string label;
  TemplateRef capital;
  // The string passed with each field is its JSON key and also the last part of the path in an
  // error, so renaming one here changes both the texts that load and the messages expected below.
  void VisitFields(FieldVisitor& v) override {
    v("label", label);
    v("capital", capital);
  }
};

// A plain record, neither component nor asset: it needs no registration and is read through
// Fields() as an element of a list. Errors inside it carry the index, as in
// /components/0/costs/0/Amount.
struct Cost {
  std::string Name;
  int Amount = 0;
  void Fields(FieldVisitor& v) {
    v("Name", Name);
    v("Amount", Amount);
  }
};

// Holds one field of each sort the loader reads: a limited number, an enum, a list of records, a
// colour, and references to an object, an asset and a template. A key left out keeps the default
// written here, so the knight's bare Mover is valid.
class Mover : public Component {
  RTS_COMPONENT(Mover)
 public:
  float speed = 10;  ///< metres per second
  Stance stance = Stance::Defensive;
  std::vector<Cost> costs;
  Color color;
  Ref<GameObject> model;
  AssetRef<Kind> kind;
  TemplateRef upgrade;
  void VisitFields(FieldVisitor& v) override {
    // Both limits appear in the message whichever one is broken: -1 and 1000 are each answered
    // with "expected a number from 0 to 100".
    v("speed", speed, AtLeast(0).AtMost(100));
    v("stance", stance);
    v("costs", costs);
    v("color", color);
    v("model", model);
    v("kind", kind);
    v("upgrade", upgrade);
  }
};

// Carries references between objects. `hero` is written in JSON as the path of an object but
// refers to the Mover on it, while `slots` refers to the objects themselves and may hold null.
class Boss : public Component {
  RTS_COMPONENT(Boss)
 public:
  Ref<Mover> hero;
  std::vector<Ref<GameObject>> slots;
  void VisitFields(FieldVisitor& v) override {
    v("hero", hero);
    v("slots", slots);
  }
};

// Has no fields; it exists for the rule in Types() that it needs a Mover beside it.
class Rider : public Component {
  RTS_COMPONENT(Rider)
};

// Only types listed here can be named by "type" in a text; a misspelt one such as "Mvoer" is an
// error. Requires<Mover>() is what produces the "a Rider needs a Mover on the same object"
// message.
TypeRegistry Types() {
  TypeRegistry t;
  t.Component<Mover>();
  t.Component<Boss>();
  t.Component<Rider>().Requires<Mover>();
  t.AssetType<Kind>();
  return t;
}

// Refers to "knight" and "human", so a load that includes this text must also include those two
// files. "Model" is different: it is a path to the worker's own child.
const char* kWorker = R"({
  "kind": "template", "name": "Worker", "layer": 8,
  "components": [
    {"type": "Mover", "speed": 3.5, "stance": "Aggressive", "color": "#ff8000",
     "costs": [{"Name": "gold", "Amount": 50}, {"Name": "wood", "Amount": 20}],
     "model": "Model", "kind": "human", "upgrade": "knight"}
  ],
  "children": [{"name": "Model", "position": [0, 1, 0]}]
})";
const char* kKnight = R"({"kind": "template", "components": [{"type": "Mover"}]})";
const char* kHuman = R"({"kind": "asset", "type": "Kind", "label": "Humans", "capital": "knight"})";

class ContentTest : public testing::SceneFixture {
 protected:
  TypeRegistry types = Types();
  Content content;
};

// References resolve whatever the order of the files: the worker comes first, yet names a template
// and an asset that follow it. Names come from the file name without folder or extension, so
// "content/units/worker.json" is found as "worker".
TEST_F(ContentTest, LoadsTemplatesAssetsAndReferencesByName) {
  ASSERT_TRUE(content.LoadTexts({{"content/units/worker.json", kWorker},
                                 {"content/units/knight.json", kKnight},
                                 {"content/kinds/human.json", kHuman}},
                                types))
      << ::testing::PrintToString(content.errors());
  GameObject* worker = content.FindTemplate("worker");
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(worker->layer(), 8);
  auto* m = worker->GetComponent<Mover>();
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->speed, 3.5f);
  EXPECT_EQ(m->stance, Stance::Aggressive);
  // The green part of "#ff8000" is hex 80, which is 128 of 255, about 0.502.
  EXPECT_FLOAT_EQ(m->color.g, 128 / 255.f);
  ASSERT_EQ(m->costs.size(), 2u);
  EXPECT_EQ(m->costs[1].Name, "wood");
  EXPECT_EQ(m->costs[1].Amount, 20);
  EXPECT_EQ(m->model.get(), worker->Find("Model"));
  EXPECT_EQ(m->kind->label, "Humans");
  EXPECT_EQ(m->upgrade.get(), content.FindTemplate("knight"));
  EXPECT_EQ(content.Find<Kind>("human")->capital.get(), content.FindTemplate("knight"));

  // A copy in play points at its own model, not the template's.
  auto& copy = scene->Instantiate(*worker, {1, 0, 1}, IdentityQuat());
  EXPECT_EQ(copy.GetComponent<Mover>()->model.get(), copy.Find("Model"));
}

// One broken text and the single message it must give. `what` also becomes part of the test's
// name, so keep it unique and made of letters, digits and spaces.
struct BadCase {
  const char* what;
  const char* text;
  const char* error;
};
// GoogleTest finds this overload by the argument's type and prints the short description for a
// case instead of its raw contents.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class ContentErrorTest : public ContentTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ContentErrorTest, NamesTheFileThePathAndTheExpectation) {
  const auto& c = GetParam();
  // The two good files are there so that the case's own text is the only thing wrong. The knight
  // also serves the "asset of another kind" case: it exists as a template, but a Kind reference
  // must not accept it.
  EXPECT_FALSE(content.LoadTexts({{"content/units/knight.json", kKnight},
                                  {"content/kinds/human.json", kHuman},
                                  {"content/units/worker.json", c.text}},
                                 types));
  // ElementsAre with one entry demands exactly one error, so a mistake that sets off follow-on
  // messages fails the case too.
  EXPECT_THAT(content.errors(), ElementsAre(c.error)) << c.what;
}

// Some cases check more than their title says. In "wrong type" the Rider stands before the Mover
// it needs, and only the speed is reported, so the order of components does not matter. In the
// case of a whole number too large, 4294967305 is 2^32 + 9: cut to 32 bits it would pass as a
// harmless 9, so it must be refused before narrowing.
INSTANTIATE_TEST_SUITE_P(
    BrokenFiles, ContentErrorTest,
    ::testing::Values(
        BadCase{"wrong type",
                R"({"kind": "template", "components": [{"type": "Rider"}, {"type": "Boss"},
                    {"type": "Mover", "speed": "fast"}]})",
                R"(content/units/worker.json: /components/2/speed: expected a number, got "fast")"},
        BadCase{"unknown field",
                R"({"kind": "template", "components": [{"type": "Mover", "sped": 3}]})",
                "content/units/worker.json: /components/0/sped: unknown field of a Mover"},
        BadCase{"unknown component type",
                R"({"kind": "template", "components": [{"type": "Mvoer"}]})",
                R"(content/units/worker.json: /components/0/type: unknown component type "Mvoer")"},
        BadCase{"bad enum",
                R"({"kind": "template", "components": [{"type": "Mover", "stance": "Angry"}]})",
                R"(content/units/worker.json: /components/0/stance: expected one of "Passive", "Defensive" or "Aggressive", got "Angry")"},
        BadCase{"bad record field",
                R"({"kind": "template", "components": [{"type": "Mover", "costs": [{"Name": "gold", "Amount": 1.5}]}]})",
                "content/units/worker.json: /components/0/costs/0/Amount: expected a whole number, got 1.5"},
        BadCase{"below the field limit",
                R"({"kind": "template", "components": [{"type": "Mover", "speed": -1}]})",
                "content/units/worker.json: /components/0/speed: expected a number from 0 to 100, got -1"},
        BadCase{"above the field limit",
                R"({"kind": "template", "components": [{"type": "Mover", "speed": 1000}]})",
                "content/units/worker.json: /components/0/speed: expected a number from 0 to 100, got 1000"},
        BadCase{"a whole number its type cannot hold",
                R"({"kind": "template", "components": [{"type": "Mover", "costs": [{"Name": "gold", "Amount": 4294967305}]}]})",
                "content/units/worker.json: /components/0/costs/0/Amount: expected a whole number of at most 2147483647, got 4294967305"},
        BadCase{"a number no double holds",
                R"({"kind": "template", "components": [{"type": "Mover", "speed": 1e999}]})",
                "content/units/worker.json: /components/0/speed: expected a finite number, got 1e999"},
        BadCase{"a key given twice",
                R"({"kind": "template", "components": [{"type": "Mover", "speed": 1, "speed": 2}]})",
                R"(content/units/worker.json: /components/0/speed: expected each key once in an object, got "speed" twice)"},
        BadCase{"a colour beyond 0 to 1",
                R"({"kind": "template", "components": [{"type": "Mover", "color": [1, 2, 0]}]})",
                "content/units/worker.json: /components/0/color/1: expected a number from 0 to 1, got 2"},
        BadCase{"missing template",
                R"({"kind": "template", "components": [{"type": "Mover", "upgrade": "paladin"}]})",
                R"(content/units/worker.json: /components/0/upgrade: expected the name of a template, got "paladin" (no such template))"},
        BadCase{"asset of another kind",
                R"({"kind": "template", "components": [{"type": "Mover", "kind": "knight"}]})",
                R"(content/units/worker.json: /components/0/kind: expected the name of a Kind asset, got "knight" (no such asset))"},
        BadCase{"missing object path",
                R"({"kind": "template", "components": [{"type": "Mover", "model": "Body"}]})",
                R"(content/units/worker.json: /components/0/model: expected a path to an object, got "Body" (no such object))"},
        BadCase{"component need",
                R"({"kind": "template", "name": "W", "components": [{"type": "Rider"}]})",
                "content/units/worker.json: /components/0: object 'worker': a Rider needs a Mover on the same object"},
        BadCase{"self copy",
                R"({"kind": "template", "children": [{"template": "worker"}]})",
                "content/units/worker.json: /children/0/template: template 'worker' contains itself"},
        BadCase{"not json", R"({"kind": "template",)",
                "content/units/worker.json: /: not valid JSON: [json.exception.parse_error.101] "
                "parse error at line 1, column 21: syntax error while parsing object key - "
                "unexpected end of input; expected string literal"},
        BadCase{"no kind", R"({"components": []})",
                R"(content/units/worker.json: /kind: expected "template", "asset", "assets" or "scene", got nothing)"},
        BadCase{"bad vector",
                R"({"kind": "template", "position": [1, 2]})",
                "content/units/worker.json: /position: expected an array of 3 numbers, got an array"}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "wrong type"
      // becomes "wrong_type".
      std::string name = info.param.what;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

// Template copies multiply: the limits hold for the trees they make, not only for the text.
TEST_F(ContentTest, TemplateCopiesCannotMakeTreesTooLargeOrTooDeep) {
  // With the root counted, t3 holds 1 + 21 * 931 = 19552 objects after 21 copies; one more would
  // make 20483, over 20000, so the error names the 22nd child, index 21.
  std::vector<std::pair<std::string, std::string>> files;
  // Builds a template whose children are n copies of `of`. Doubled braces are how fmt writes a
  // literal brace, so they must stay doubled in both format strings.
  auto copies = [](const char* of, int n) {
    std::string kids;
    for (int i = 0; i < n; ++i) kids += fmt::format("{}{{\"template\": \"{}\"}}", i ? ", " : "", of);
    return fmt::format(R"({{"kind": "template", "children": [{}]}})", kids);
  };
  files.emplace_back("t0.json", R"({"kind": "template"})");
  files.emplace_back("t1.json", copies("t0", 30));  // 31 objects
  files.emplace_back("t2.json", copies("t1", 30));  // 931
  files.emplace_back("t3.json", copies("t2", 30));  // 21 copies fit in 20000
  // A chain of templates, each one level deeper than the one it copies.
  files.emplace_back("d0.json", R"({"kind": "template"})");
  // d0 is one level deep, so d31 has the permitted 32 and d32 is the first with 33. The chain runs
  // on to d33 to show that a template copying the refused one adds no error of its own.
  for (int i = 1; i <= 33; ++i)
    files.emplace_back(fmt::format("d{}.json", i), copies(fmt::format("d{}", i - 1).c_str(), 1));
  EXPECT_FALSE(content.LoadTexts(files, types));
  EXPECT_THAT(content.errors(),
              UnorderedElementsAre("t3.json: /children/21: expected at most 20000 objects in one "
                                   "template or scene (template copies included), got more",
                                   "d32.json: /children/0: expected at most 32 levels of objects "
                                   "(template copies included), got more"));
}

// The loop a, b, a is reported once, in b.json, at the child that closes it, rather than once for
// each file in it.
TEST_F(ContentTest, TemplatesThatCopyEachOtherAreACycle) {
  EXPECT_FALSE(content.LoadTexts({{"a.json", R"({"kind": "template", "children": [{"template": "b"}]})"},
                                  {"b.json", R"({"kind": "template", "children": [{"template": "a"}]})"}},
                                 types));
  EXPECT_THAT(content.errors(),
              ElementsAre("b.json: /children/0/template: template 'a' contains itself"));
}

// The three bad files fail at different points: a field's value, an asset's type and a link
// between scene objects. All must be reported from one load, and the good file c must still be
// usable although LoadTexts returned false.
TEST_F(ContentTest, OneBadFileDoesNotHideTheOthers) {
  EXPECT_FALSE(content.LoadTexts(
      {{"a.json", R"({"kind": "template", "components": [{"type": "Mover", "speed": true}]})"},
       {"b.json", R"({"kind": "asset", "type": "Nope"})"},
       {"c.json", kKnight},
       {"d.json", R"({"kind": "scene", "objects": [{"components": [{"type": "Boss", "hero": "X"}]}]})"}},
      types));
  EXPECT_THAT(content.errors(),
              UnorderedElementsAre("a.json: /components/0/speed: expected a number, got true",
                                   R"(b.json: /type: unknown asset type "Nope")",
                                   R"(d.json: /objects/0/components/0/hero: expected a path to an object, got "X" (no such object))"));
  EXPECT_NE(content.FindTemplate("c"), nullptr);
}

TEST_F(ContentTest, ScenesCopyTemplatesWithEditsAndLinkTheirObjects) {
  // The boss is listed before the hero it refers to, so links can only be made once all the
  // scene's objects exist. The hero's Mover entry edits the one copied from the template instead
  // of adding a second, while the Rider, which the template lacks, is added.
  const char* map = R"({"kind": "scene", "objects": [
    {"name": "Boss", "components": [{"type": "Boss", "hero": "Hero", "slots": ["Hero", "Hero/Model", null]}]},
    {"name": "Hero", "template": "worker", "position": [4, 0, 4],
     "components": [{"type": "Mover", "speed": 7}, {"type": "Rider"}]}
  ]})";
  ASSERT_TRUE(content.LoadTexts({{"worker.json", kWorker},
                                 {"knight.json", kKnight},
                                 {"human.json", kHuman},
                                 {"maps/valley.json", map}},
                                types))
      << ::testing::PrintToString(content.errors());
  SceneManager::Init(&content);
  ASSERT_TRUE(SceneManager::LoadSceneNow("valley"));
  Scene& s = *SceneManager::Current();
  auto* boss = s.FindObjectOfType<Boss>();
  GameObject* hero = s.Find("Hero");
  ASSERT_NE(boss, nullptr);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(boss->hero.get(), hero->GetComponent<Mover>());
  EXPECT_FLOAT_EQ(hero->GetComponent<Mover>()->speed, 7);  // edited
  EXPECT_EQ(hero->GetComponent<Mover>()->stance, Stance::Aggressive);  // from the template
  EXPECT_NE(hero->GetComponent<Rider>(), nullptr);                     // added
  ASSERT_EQ(boss->slots.size(), 3u);
  EXPECT_EQ(boss->slots[1].get(), hero->Find("Model"));
  // A null in the list keeps its place as an empty reference, which is why the size above is 3 and
  // not 2.
  EXPECT_FALSE(boss->slots[2]);
  // The template itself was not edited.
  EXPECT_FLOAT_EQ(content.FindTemplate("worker")->GetComponent<Mover>()->speed, 3.5f);
  // A scene name that is not in the content gives false and one logged error, not an entry in
  // content.errors().
  EXPECT_FALSE(SceneManager::LoadSceneNow("nowhere"));
  EXPECT_THAT(log.Errors(),
              ElementsAre("Scene 'nowhere' couldn't be loaded: there is no such scene in the content"));
  // Pairs with Init above: the Content passed there by pointer belongs to the fixture and is
  // destroyed with it when the test ends.
  SceneManager::Shutdown();
}

}  // namespace
}  // namespace rts
