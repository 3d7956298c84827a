#pragma once
// The match controller: faction slots, set-up, peace time, defeat, victory and leaving.
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/object.h"
#include "platform/statics.h"

namespace rts {

class CustomEvents;
class FactionManager;
class MovementManager;
class ResourceManager;
class SelectionManager;
class TerrainManager;
class UIManager;
class UnitManager;
class Text;
class FactionTypeInfo;
class Border;
class BuildingPlacement;

enum class GameStates : int {
  Running = 0,  ///< normal play; set when set-up finishes and when the pause is lifted
  Paused = 1,   ///< set by the HUD's pause toggle, which also stops time (time scale 0)
  Over = 2,     ///< won or lost; the time scale is 0 from the same moment
  Frozen = 3,   ///< defined for designer scripts; nothing in the game enters it
};

enum class DefeatConditions : int {
  destroyCapital = 0,  ///< a faction is defeated when its capital falls (not by an upgrade)
  eliminateAll = 1,    ///< a faction is defeated when it has no units and no buildings left
};

/// One per match scene. The whole set-up runs in Awake, so every other component can rely on
/// the slots, their faction managers and PlayerFactionID from its first frame.
class GameManager : public Component {
  RTS_COMPONENT(GameManager)

 public:
  /// One faction slot. Its index in `Factions` is the faction ID everywhere in the game.
  struct FactionInfo {
    // --- Designer data ---
    std::string Name;                    ///< display name, used in messages
    AssetRef<FactionTypeInfo> TypeInfo;  ///< the faction type; may be absent
    Color FactionColor;                  ///< faction colour
    bool playerControlled = false;       ///< the local player's slot; exactly one should be
    int maxPopulation = 0;               ///< population capacity [units]
    Ref<GameObject> CapitalBuilding;     ///< the capital placed in the map scene (required)
    TemplateRef npcMgr;                  ///< NPC controller template for a computer-run slot

    // --- Run-time state ---
    int currentPopulation = 0;       ///< population in use (alive or queued) [units]
    Vec3 CapitalPos{0, 0, 0};        ///< where the capital stood at set-up
    Ref<FactionManager> FactionMgr;  ///< added to the game manager's object at set-up
    Ref<GameObject> npcMgrIns;       ///< the live NPC controller made from `npcMgr`
    bool Lost = false;               ///< defeated; the slot stays so IDs never shift

    /// add: capacity grows by `value`; else it becomes `value`. Raises MaxPopulationUpdated with
    /// `value` (the argument, not the new capacity).
    void UpdateMaxPopulation(int value, bool add);
    /// Population in use grows by `value` (negative releases). Raises CurrentPopulationUpdated.
    void UpdateCurrentPopulation(int value);
    int GetMaxPopulation() const { return maxPopulation; }
    int GetCurrentPopulation() const { return currentPopulation; }
    /// Capacity minus use; negative when a capacity loss left more units than room.
    int GetFreePopulation() const { return maxPopulation - currentPopulation; }
    GameObject* GetNPCMgrIns() const { return npcMgrIns.get(); }
    /// Not the player's and given an NPC controller template.
    bool IsNPCFaction() const;
    /// Creates the live NPC controller from the template; logs when there is none.
    void InitNPCMgr();

    void Fields(FieldVisitor& v);
    void State(FieldVisitor& v);
  };

  // --- Match-wide statics: back to these values with every scene ---
  static inline SceneSingleton<GameManager> Instance;
  static inline MatchStatic<GameStates> GameState{GameStates::Running};
  static inline MatchStatic<int> PlayerFactionID{-1};
  static inline MatchStatic<Ref<FactionManager>> PlayerFactionMgr;
  static inline MatchStatic<bool> initialized{false};

  // --- Designer data ---
  std::string MainMenuScene = "Menu";  ///< loaded by LeaveGame
  DefeatConditions defeatCondition = DefeatConditions::destroyCapital;
  std::vector<FactionInfo> Factions;   ///< the slots; index = faction ID
  bool randomPlayerFaction = true;     ///< shuffle start capitals between slots at set-up
  float PeaceTime = 60;                ///< seconds without attacks at the start [>= 0]
  Ref<GameObject> GeneralAudioSource;  ///< carries the audio source interface sounds play on

  // --- Run-time state ---
  int activeFactionsAmount = 0;         ///< slots not yet defeated
  int LastBorderSortingOrder = 0;       ///< handed out to territory borders
  std::vector<Ref<Border>> AllBorders;  ///< every active territory border
  // The scene's services, found at set-up (each is expected once in a match scene).
  Ref<ResourceManager> ResourceMgr;
  Ref<UIManager> UIMgr;
  Ref<CustomEvents> Events;  ///< the match's event bus, when the scene has one
  Ref<UnitManager> UnitMgr;
  Ref<SelectionManager> SelectionMgr;
  Ref<TerrainManager> TerrainMgr;
  Ref<MovementManager> MvtMgr;
  Ref<BuildingPlacement> PlacementMgr;  ///< the player's building placement

  DefeatConditions GetDefeatCondition() const { return defeatCondition; }
  /// Attacks are held back while this is true.
  bool InPeaceTime() const { return PeaceTime > 0; }

  /// A faction has been defeated (capital lost, or nothing left under eliminateAll).
  void OnFactionDefeated(int factionID);
  void OnFactionDefeatedLocal(int factionID);
  /// The player won: the player's selection is cleared, time stops and the match is over.
  void WinGame();
  /// The player lost: time stops and the match is over.
  void LooseGame();
  /// Back to the main menu (bound to a menu button).
  void LeaveGame();

  // Set-up steps, in the order Awake runs them.
  void RandomizePlayerFaction();
  void InitFactionMgrs();
  bool InitSinglePlayerGame();
  bool SetPlayerFactionID();
  /// Replaces each slot's scene capital by its faction type's capital, when the type names one,
  /// and marks every slot's capital as the faction capital.
  void InitFactionCapitals();
  void InitFactions();

  /// The object carries a unit (looked for first) or a building of the player's faction.
  static bool IsLocalPlayer(const GameObject& object);

  void Awake() override;
  /// Before the first frame: the view looks at the player's capital.
  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  void VisitState(FieldVisitor& v) override;
  void CheckContent(std::vector<ContentProblem>& out) const override;

 private:
  void SetUp();
  /// Looks the scene's services up.
  void FindServices();
  /// Destroys every entity of a faction's list through its health, front first.
  template <class T>
  void DestroyAll(std::vector<Ref<T>>& list);
  /// Drops the last slot with its faction manager and capital (surplus slots of a menu game).
  void RemoveLastSlot();
};

/// A debugging switch toggled from a button: while on, the player's resources are not checked
/// or taken, placement is free and instant, and task queues finish their first task at once.
class GodMode : public Component {
  RTS_COMPONENT(GodMode)

 public:
  static inline MatchStatic<bool> Enabled{false};

  // --- Designer data ---
  Ref<Text> ButtonText;  ///< the toggle button's label: green while on, red while off

  void ToggleGodMode();
  void Start() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void ShowState();
};

}  // namespace rts

RTS_ENUM_NAMES(rts::GameStates, "Running", "Paused", "Over", "Frozen");
RTS_ENUM_NAMES(rts::DefeatConditions, "destroyCapital", "eliminateAll");
