#pragma once
// Objectives. Each mission is an ordered list of objectives; the objective handler keeps
// the current mission's list, shows the objects of the objective under way, counts
// defeats for Kill objectives, covers the switch to the next objective with a fade of a
// full-screen image, shows short hints, and reports success to the game manager when the
// last objective is done.
//
// The sets are scene data, written as objects so each mission's file holds its own:
//
//   object "Objectives"
//     component Level
//       All = [@"Mission03/Objectives/Guards", @"Mission03/Objectives/Key"]
//     end
//     object "Guards"
//       component Objective
//         type = Kill                       # Secure, Kill or Rescue
//         AsociatedObjects = [@"Mission03/Objectives/Guards/Guard1", ...]
//       end
//       object "Guard1"
//         component AssociatedObject
//           DisableOnNext = true
//           AObject = @"Mission03/Guard1"
//         end
//       end
//     end
//   end
//
// and ObjectiveHandler_ZI3.AllObjectives lists one Level per mission index. An index
// past the last mission reads the last mission's set; a list shorter than the mission
// index has no set for it (said once). A mission without objectives logs one line when
// it starts, counts nothing, and its checkpoints report nothing.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/components.h"

namespace game {

enum class ObjectiveTypes { Secure = 0, Kill = 1, Rescue = 2 };

// One object that belongs to an objective: shown when the objective begins, hidden
// again when the next one begins if DisableOnNext.
class AssociatedObject : public engine::Component {
  IH_COMPONENT(AssociatedObject)

 public:
  bool DisableOnNext = false;
  engine::Ref<engine::GameObject> AObject;
};

// For a Kill objective, the number of associated objects is the number of defeats.
class Objective : public engine::Component {
  IH_COMPONENT(Objective)

 public:
  ObjectiveTypes type = ObjectiveTypes::Secure;
  std::vector<engine::Ref<AssociatedObject>> AsociatedObjects;
};

// One mission's objectives, in the order they are played.
class Level : public engine::Component {
  IH_COMPONENT(Level)

 public:
  std::vector<engine::Ref<Objective>> All;
};

class ObjectiveHandler_ZI3 : public engine::Component {
  IH_COMPONENT(ObjectiveHandler_ZI3)

 public:
  static engine::Ref<ObjectiveHandler_ZI3> instance;
  std::vector<engine::Ref<Level>> AllObjectives;  // one per mission index
  engine::Ref<engine::ui::Image> toFade;          // full-screen image faded between objectives
  int currentLevel = 0;                           // copy of CurrLevelIndex
  bool Started = false;
  engine::Ref<engine::GameObject> malestretcher;  // nothing uses it
  int Progress = 0;                               // index of the current objective
  int Enemies = 0;                                // defeats still to go in a Kill objective
  engine::Ref<engine::ui::Text> enemytext;
  engine::Ref<engine::ui::Text> lastcheckpointtext;  // hint text; its parent is the banner
  bool fading = false;
  bool fadeIn = false;
  bool fadeOut = false;

  static ObjectiveHandler_ZI3* get() { return instance.get(); }

  void onCreate() override;  // instance
  void onStart() override;   // not started; currentLevel taken
  void update() override;    // the fade

  // Starts the current mission's first objective (the level intro calls it).
  void InitObjeiveMech();
  // A defeat; counts only during a Kill objective (against `Enemies` as it stands, so a
  // defeat while the fade toward a new Kill objective runs counts against the old count).
  void EnemyKilled();
  // A checkpoint was reached: the current objective is done, whatever its type.
  void Progressed();
  // A hint in the banner: shown 0.1 s from now, hidden 5 s from now.
  void settextontext(const std::string& settext);
  void on_highlightedtext();
  void off_highlightedtext();

  // The current mission's set, or nullptr.
  Level* level() const;
  int objectiveCount() const;
  Objective* objective(int index) const;

 private:
  void advance();
  void swap();
  void showObjects(Objective* o);
  void setEnemyText();
  void setFadeAlpha(float a);
  bool warned_ = false;
  mutable bool shortListWarned_ = false;
};

}  // namespace game
