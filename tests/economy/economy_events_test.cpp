// The event bus's debug lines for resources and borders, with and without their payload.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "economy_fixture.h"

namespace rts {
namespace {

using ::testing::ElementsAre;

// Raises the bus's resource and border events by hand and compares the info lines it logs, in the
// order raised. The scene is a capital with a border, one stone resource and one worker, all
// stepped once so that the border exists before the raises start. Some raises pass a null resource
// or border, which the bus writes as an empty name with an ID of -1 where the line has one.
class EconomyEventsTest : public testing::EconomyFixture {};

TEST_F(EconomyEventsTest, EachRaiseWritesItsLineAndAMissingPayloadWritesEmptyNames) {
  AddEconomy(true);
  bus->DebugEnabled = true;
  GameObject& capital = CentreTemplate("capital");
  capital.GetComponent<Building>()->_name = "Keep";
  // Stone has ID 2 because the type list runs gold 0, wood 1, stone 2.
  Resource& r = SceneResource(ResourceTemplate("stone", 10), {5, 0, 0});
  StartWith(capital, {0, 0, 0});
  Unit& u = SpawnUnit(WorkerTemplate(), {3, 0, 3}, 0);
  Step();
  Border* border = GameManager::Instance->Factions[0].CapitalBuilding->GetComponent<Border>();
  // Starting the match and stepping may log lines too, and ElementsAre accepts nothing extra, so
  // the log is emptied first.
  log.Clear();
  bus->OnUnitStartCollecting(&u, &r);
  bus->OnUnitStopCollecting(&u, nullptr);
  bus->OnUnitCollectionOrder(&u, &r);
  bus->OnResourceEmpty(&r);
  bus->OnResourceSelected(&r);
  bus->OnResourceDeselected(nullptr);
  bus->OnBorderActivated(border);
  bus->OnBorderDeactivated(nullptr);
  EXPECT_THAT(
      log.Infos(),
      ElementsAre("Unit 'worker' (Faction ID 0) start collecting resource: 'stone' (ID: 2)",
                  "Unit 'worker' (Faction ID 0) stopped collecting resource: '' (ID: -1)",
                  "Unit 'worker' (Faction ID 0) has been ordered to collect resource: 'stone' "
                  "(ID: 2)",
                  "Resource 'stone' is now empty", "Resource 'stone' is selected",
                  "Resource '' is deselected",
                  "Border attached to building 'Keep' (Faction ID 0) has been activated.",
                  "Border attached to building '' (Faction ID -1) has been deactivated."));
}

}  // namespace
}  // namespace rts
