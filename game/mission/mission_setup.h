#pragma once
// Mission set-up: what makes each of the fifteen missions of the one mission scene start
// as itself, and the counters that end a mission on defeats.
//
// MissionController_ZI3 reads CurrLevelIndex on its first frame: it shows that mission's
// enemy group, puts the hero at its start pose, and by its table of seventeen rows
// (rows 15 and 16 are reached only after the last mission was won and the scene reloaded
// without lowering the index) sets the defeat total, shows the hammer or the knife, shows
// the time display (which carries the countdown: only missions 5, 7 and 8 run one), puts
// the mission text up and gives the hero its health. Its Counter_enemy and
// onfailcondition are bound in the scene (guard defeats, mission 5's fuel tanks).
//
// Vavarez_Controler counts the duel opponents of the first three missions: one revealed
// at a time, the guide arrow on the current one, success at once on the last defeat.
// FighterEnemy reaches it on the object tagged "GameController".
//
// Spawner drops copies of a template from above while too few "Enemy" objects exist.
//
// TriggerCall runs its bindings when something with a given tag enters its trigger;
// CallOnEnable runs its bindings whenever its object is shown.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/value.h"
#include "engine/render/material.h"
#include "engine/ui/components.h"

namespace game {

class MissionController_ZI3 : public engine::Component {
  IH_COMPONENT(MissionController_ZI3)

 public:
  std::vector<engine::Ref<engine::GameObject>> Enemyplayer;  // one group per mission index
  int enemycount = 0;
  int totalenemy = 0;
  engine::Ref<engine::GameObject> player;     // the hero, with its HealthManager
  engine::Ref<engine::GameObject> timetext;   // the time display (and its countdown)
  engine::Ref<engine::ui::Text> missionstatement;
  std::vector<engine::Ref<engine::GameObject>> playerpos;  // start poses by mission index
  engine::Ref<engine::GameObject> smoothcamera;  // shown in mission 5's failure
  engine::Ref<engine::GameObject> building;      // mission 5's building (a MeshRenderer)
  engine::Ref<engine::GameObject> fire;
  engine::AssetRef<engine::AudioClip> firesound;
  engine::AssetRef<engine::Material> mat;        // burnt material
  engine::Ref<engine::GameObject> hammer;
  engine::Ref<engine::GameObject> knife;

  // One row of the set-up table, by mission index.
  struct Row {
    int totalenemy;
    bool hammer;    // else the knife
    bool showTime;
    int heroHP;
    const char* text;
  };
  static constexpr int kRows = 17;
  // nullptr for an index without a row.
  static const Row* row(int index);

  void onStart() override;  // counters to 0, then set_totalenemy

  void set_totalenemy();
  void Counter_enemy();
  void onfailcondition();
  void playeffectonbuild();
  void changebuildmat();

 private:
  void giveHeroHealth(int hp);
  void lookAlong(float yaw);  // the follow camera turns to the start heading
};

class Vavarez_Controler : public engine::Component {
  IH_COMPONENT(Vavarez_Controler)

 public:
  std::vector<engine::Ref<engine::GameObject>> Enemyplayer;  // in the order they are revealed
  int enemycount = 0;
  int totalenemy = 0;
  engine::Ref<engine::GameObject> Arrow;  // carries the TargetPod
  engine::Ref<engine::ui::Text> missionstatement;

  void onStart() override;  // counters to 0, then set_totalenemy

  void set_totalenemy();
  void Counter_enemy();

 private:
  void pointArrowAt(int index);
};

class Spawner : public engine::Component {
  IH_COMPONENT(Spawner)

 public:
  engine::Ref<engine::GameObject> ObjectSpawn;  // template; nothing happens without it
  float timeSpawnTemp = 0;  // game time of the last spawn
  float TimeSpawn = 20;     // seconds between spawns
  float ObjectCount = 0;    // spawns while fewer "Enemy" objects exist
  int Radiun = 0;           // horizontal scatter of the spawn point

  void onStart() override;  // the spawn point's own renderer off
  void update() override;

 private:
  std::vector<engine::GameObject*> enemies_;  // reused every frame
};

// Runs its bindings each time its object is shown (a mission group switching the
// controls it needs on and off).
class CallOnEnable : public engine::Component {
  IH_COMPONENT(CallOnEnable)

 public:
  std::vector<engine::CallBinding> onShow;

  void onEnable() override;
};

class TriggerCall : public engine::Component {
  IH_COMPONENT(TriggerCall)

 public:
  std::string tagFilter;                   // empty: anything
  bool once = true;                        // only the first entry counts
  std::vector<engine::CallBinding> onEnter;

  void onTriggerEnter(engine::Collider& other) override;

 private:
  bool fired_ = false;
};

}  // namespace game
