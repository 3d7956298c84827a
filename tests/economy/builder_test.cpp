// Builders and worker positions on buildings, and resource generators.
#include <gtest/gtest.h>

#include "economy_fixture.h"

namespace rts {
namespace {

struct BuildEvents {
  static inline std::vector<std::string> lines;
  static void Start(Unit*, Building* b) { lines.push_back("start " + (b ? b->GetCode() : "-")); }
  static void Stop(Unit*, Building* b) { lines.push_back("stop " + (b ? b->GetCode() : "-")); }
  static void Built(Building* b) { lines.push_back("built " + b->GetCode()); }
};

class BuilderTest : public testing::EconomyFixture {
 protected:
  void SetUp() override {
    BuildEvents::lines.clear();
    AddEconomy(true);
    CustomEvents::UnitStartBuilding.Subscribe(&BuildEvents::Start);
    CustomEvents::UnitStopBuilding.Subscribe(&BuildEvents::Stop);
    CustomEvents::BuildingBuilt.Subscribe(&BuildEvents::Built);
    worker = &WorkerTemplate();
    capital = &CentreTemplate("capital");
    house = &BuildingTemplate({.code = "house", .radius = 2, .addPopulation = 5, .maxHealth = 100});
    AddWorkerPositions(*house, 2, 3.5f);
  }
  Unit& Worker(Vec3 at) {
    Unit& u = SpawnUnit(*worker, at, 0);
    Step();
    return u;
  }
  Building& PlaceHouse(Vec3 at) {
    return *BuildingManager::CreatePlacedInstance(house->GetComponent<Building>(), at, 0, false);
  }
  GameObject* worker = nullptr;
  GameObject* capital = nullptr;
  GameObject* house = nullptr;
};

TEST_F(BuilderTest, TwoBuildersConstructAHouseThatRaisesMaximumPopulationByItsAmount) {
  GameManager& gm = StartWith(*capital, {0, 0, 0});
  const int before = gm.Factions[0].GetMaxPopulation();
  Building& h = PlaceHouse({10, 0, 8});
  Unit& a = Worker({6, 0, 4});
  Unit& b = Worker({4, 0, 6});
  a.BuilderComp->SetTarget(&h, InputMode::builder);
  b.BuilderComp->SetTarget(&h, InputMode::builder);
  EXPECT_EQ(h.WorkerMgr->currWorkers, 2);
  // 100 health at 10 a second from each of two builders: about 5 s of work once both are there.
  ASSERT_TRUE(RunUntil([&] { return h.IsBuilt; }, 20));
  Step();
  EXPECT_EQ(gm.Factions[0].GetMaxPopulation(), before + 5);
  EXPECT_FALSE(a.BuilderComp->IsActive());
  EXPECT_FALSE(b.BuilderComp->IsActive());
  EXPECT_EQ(h.WorkerMgr->currWorkers, 0);
  EXPECT_EQ(std::count(BuildEvents::lines.begin(), BuildEvents::lines.end(), "built house"), 1);
  EXPECT_EQ(std::count(BuildEvents::lines.begin(), BuildEvents::lines.end(), "stop house"), 2);

  // A third order on a building with every position taken, or at full health, is refused.
  Unit& c = Worker({2, 0, 2});
  c.BuilderComp->SetTarget(&h, InputMode::builder);
  EXPECT_FALSE(c.BuilderComp->IsActive());
}

// A builder at work loops one of its work sounds, the same one for the same worker, and picking
// it leaves the match's random generator where it was.
TEST_F(BuilderTest, WorkSoundIsPickedWithoutTheMatchsRandomGenerator) {
  AudioClip hammer, saw;
  hammer.name = "hammer";
  saw.name = "saw";
  worker->AddComponent<AudioSource>();
  worker->GetComponent<Builder>()->constructionAudio = {&hammer, &saw};
  StartWith(*capital, {0, 0, 0});
  Building& h = PlaceHouse({10, 0, 8});
  Unit& a = Worker({6, 0, 4});
  a.BuilderComp->SetTarget(&h, InputMode::builder);
  bool started = false;
  for (int frame = 0; frame < 300 && !started; ++frame) {
    const std::uint64_t before = Random::StateDigest();
    Step();
    started = a.BuilderComp->IsInProgress();
    if (started) EXPECT_EQ(Random::StateDigest(), before) << "frame " << frame;
  }
  ASSERT_TRUE(started);
  const AudioSource& audio = *a.GetComponent<AudioSource>();
  ASSERT_TRUE(audio.isPlaying());
  const char* expected =
      PickClip(a.gameObject().instanceId(), 2) == 0 ? "hammer" : "saw";
  EXPECT_EQ(audio.playingClips(), std::vector<std::string>{expected});
  EXPECT_TRUE(audio.voices().front().loop);
}

TEST_F(BuilderTest, BuildersBreakOffADeadBuildingAndNeverCompleteIt) {
  house->GetComponent<BuildingHealth>()->destroyObjectTime = 5;  // dead but still standing
  GameManager& gm = StartWith(*capital, {0, 0, 0});
  const int before = gm.Factions[0].GetMaxPopulation();
  Building& h = PlaceHouse({10, 0, 8});
  Unit& a = Worker({6, 0, 4});
  a.BuilderComp->SetTarget(&h, InputMode::builder);
  ASSERT_TRUE(RunUntil([&] { return a.BuilderComp->IsInProgress(); }, 10));
  h.HealthComp->DestroyFactionEntity(false);
  Step();
  EXPECT_FALSE(a.BuilderComp->IsActive());
  EXPECT_EQ(h.WorkerMgr->currWorkers, 0);
  Unit& b = Worker({4, 0, 6});
  b.BuilderComp->SetTarget(&h, InputMode::builder);
  EXPECT_FALSE(b.BuilderComp->IsActive());
  h.HealthComp->AddHealth(1000, &b);  // even a direct heal does not complete it
  Step(30);
  EXPECT_FALSE(h.IsBuilt);
  EXPECT_EQ(gm.Factions[0].GetMaxPopulation(), before);
  EXPECT_EQ(std::count(BuildEvents::lines.begin(), BuildEvents::lines.end(), "built house"), 0);
}

TEST_F(BuilderTest, AGeneratorProducesOnlyOnceBuiltAndAFreeBuildingStoresWhatItMakes) {
  GameObject& farm = BuildingTemplate({.code = "farm", .radius = 2, .maxHealth = 50});
  AddWorkerPositions(farm, 2, 3);
  ResourceGenerator::Generator food;
  food.resourceType = Type("food");
  food.collectOneUnitTime = 1;
  food.maxAmount = 3;
  ResourceGenerator::Generator gold = food;
  gold.resourceType = Type("gold");
  gold.autoCollect = true;
  farm.AddComponent<ResourceGenerator>().generators = {food, gold};
  StartWith(*capital, {0, 0, 0});

  Building& unfinished =
      *BuildingManager::CreatePlacedInstance(farm.GetComponent<Building>(), {10, 0, 0}, 0, false);
  Step(90);
  EXPECT_EQ(unfinished.GeneratorComp->generators[0].currAmount, 0);

  Building& built =
      *BuildingManager::CreatePlacedInstance(farm.GetComponent<Building>(), {-10, 0, 0}, 0, true);
  Step();
  ASSERT_TRUE(built.IsBuilt);
  // Ten seconds: one unit a period (a second and a frame) of each; the food store of 3 is
  // handed over each time it fills.
  Step(300);
  EXPECT_GE(Stock("gold"), 8);
  EXPECT_LE(Stock("gold"), 10);
  EXPECT_EQ(Stock("food") % 3, 0);
  EXPECT_GE(Stock("food"), 6);
  EXPECT_EQ(built.GeneratorComp->generators[1].currAmount, 0);  // auto-collect never stores

  // A free farm belongs to nobody: it still produces, into its store, which then waits full.
  Building& freeFarm = *scene->Instantiate(farm, {20, 0, 20}, IdentityQuat()).GetComponent<Building>();
  freeFarm.free = true;
  freeFarm.placedByDefault = true;
  const int goldBefore = Stock("gold");
  Step(150);
  ASSERT_TRUE(freeFarm.IsBuilt);
  EXPECT_EQ(freeFarm.GeneratorComp->generators[0].currAmount, 3);
  EXPECT_EQ(freeFarm.GeneratorComp->generators[1].currAmount, 3);
  EXPECT_GE(Stock("gold") - goldBefore, 4);  // only the faction's own farm adds to its stock
  EXPECT_LE(Stock("gold") - goldBefore, 5);
}

}  // namespace
}  // namespace rts
