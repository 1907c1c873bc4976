/*
 * Turns the stored mission index into a running mission and turns defeats into its end. On their
 * first frame the two controllers read CurrLevelIndex and set their defeat totals; calls to
 * Counter_enemy then count up until the total is met and the game manager is told. The failure
 * path either reports at once or plays a timed building fire first. Spawner works on its own
 * clock, while TriggerCall and CallOnEnable pass scene events on to bindings. Lists the scene left
 * short are read through at(), so a missing entry comes back as nullptr.
 */
#include "game/mission/mission_setup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/components.h"
#include "engine/core/reflect.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/game_manager.h"
#include "game/mission/mission_common.h"
#include "game/mission/target_pod.h"
#include "game/state/global_scripts.h"

namespace game {
using namespace engine;

namespace {

// Gives nullptr for a negative index, one past the end or an unset entry. The sign is tested
// before the cast, since -1 as size_t would become a huge number.
GameObject* at(const std::vector<Ref<GameObject>>& list, int i) {
  return i >= 0 && size_t(i) < list.size() ? list[size_t(i)].get() : nullptr;
}

// The texts are the game's own, double spaces and the last row's trailing space included.
constexpr MissionController_ZI3::Row kTable[MissionController_ZI3::kRows] = {
    {1, true, false, 130,
     "Hello, Nothing to fear beacause Gate is open, get out of jail and Kill the guards and obtain Key to flee"},
    {2, false, false, 100, "Plan your escape, Go and kill jail guards and find the key to flee. Good Luck!"},
    {3, true, false, 200,
     "The Prison's Gate is open, get out of jail to kill them one by one. arrange your escape by Killing Policemen."},
    {3, false, false, 250,
     "They grasp you're here therefore keep Protected.At last freedom is near, so quickly get the remaining "
     "policemen with in Time Limit.Good Luck!"},
    {4, true, true, 300,
     "Reinforcement is returning, set up your escape by Killing all remaining  Police guards,Get the key to main "
     "gate & get out from this prison.Good Luck!"},
    {3, false, false, 250,
     "Nothing to fear, set up your escape.  get key by killing remaining policemen with in Time.Good Luck!"},
    {3, true, true, 200,
     "Your freedom is near ,In this Level you wish an inspiration to kill them one by one. & get out from this "
     "prison!!!"},
    {4, false, true, 300,
     "Set up your escape by Killing Policemen Your freedom is near! quickly get out from this prison before "
     "Reinforcement is return!!!"},
    {1, true, false, 230,
     "Nothing to fear because the freedom is near ,The Prison's Gate is open, get out of jail , Kill remainig "
     "Police gards"},
    {2, false, false, 100,
     "Plan your escape, You don't have enough time! Go and kill  Policemen and obtain the key and enjoy the "
     "freedom!"},
    {3, true, false, 200,
     "Nothing to fear because the freedom is near,In this Level you wish to kill them one by one and obtain the "
     "key to flee."},
    {2, false, false, 250,
     "You need to flee quickly! Reinforcement is coming back,killing remaining policemen with in Time and keep "
     "Protected!! Good Luck !"},
    {2, false, false, 250,
     "You need to flee quickly! Reinforcement is coming back, They grasp you're here therefore keep Protected & "
     "get remaining eleven policemen with in Time"},
    {2, false, false, 250,
     "Reinforcement is coming back, Nothing to fear because the freedom is near,In this Level you wish to kill "
     "them one by one and obtain the key to flee"},
    {2, false, false, 250,
     "In this Level you wish to kill them one by one and Quickly Plan your escape,you must obtain the key to flee "
     "with in Time and keep Protected"},
    {15, true, false, 250,
     "You need to flee quickly! Reinforcement is coming back, They grasp you're here therefore keep Protected"},
    {15, false, false, 250,
     "You need to flee quickly! Reinforcement is coming back, They grasp you're here therefore keep Protected!! "},
};

}  // namespace

// ---- MissionController_ZI3 ----

void MissionController_ZI3::describe(TypeBuilder<MissionController_ZI3>& t) {
  // onfailcondition() schedules playeffectonbuild and changebuildmat by these op names, so a
  // rename here must be made in its invoke() strings too.
  t.field("Enemyplayer", &MissionController_ZI3::Enemyplayer)
      .field("enemycount", &MissionController_ZI3::enemycount)
      .field("totalenemy", &MissionController_ZI3::totalenemy)
      .field("player", &MissionController_ZI3::player)
      .field("timetext", &MissionController_ZI3::timetext)
      .field("missionstatement", &MissionController_ZI3::missionstatement)
      .field("playerpos", &MissionController_ZI3::playerpos)
      .field("smoothcamera", &MissionController_ZI3::smoothcamera)
      .field("building", &MissionController_ZI3::building)
      .field("fire", &MissionController_ZI3::fire)
      .field("firesound", &MissionController_ZI3::firesound)
      .field("mat", &MissionController_ZI3::mat)
      .field("hammer", &MissionController_ZI3::hammer)
      .field("knife", &MissionController_ZI3::knife)
      .op("set_totalenemy", &MissionController_ZI3::set_totalenemy)
      .op("Counter_enemy", &MissionController_ZI3::Counter_enemy)
      .op("onfailcondition", &MissionController_ZI3::onfailcondition)
      .op("playeffectonbuild", &MissionController_ZI3::playeffectonbuild)
      .op("changebuildmat", &MissionController_ZI3::changebuildmat);
}

// Valid indices run from 0 to 16; -1 and 17 give nullptr, and set_totalenemy() then leaves the
// total, weapons, text and health alone.
const MissionController_ZI3::Row* MissionController_ZI3::row(int index) {
  return index >= 0 && index < kRows ? &kTable[index] : nullptr;
}

// The counters are reflected fields, so a scene can carry values for them; the reset makes
// counting start from 0 whatever was stored.
void MissionController_ZI3::onStart() {
  enemycount = 0;
  totalenemy = 0;
  set_totalenemy();
}

// The follow camera keeps its own heading (its yaw, "angleH") and the hero walks the way
// it looks: turned to the start pose's heading, the first step goes where the pose points.
void MissionController_ZI3::lookAlong(float yaw) {
  // The camera component is found by its reflected "angleH" field, so this code needs no camera
  // class. Without a tagged camera the heading is simply left alone.
  GameObject* cam = world().findWithTag("MainCamera");
  if (!cam) return;
  std::string error;
  for (auto& c : cam->components())
    if (const FieldInfo* f = c->type().findField("angleH"); f && !f->isStatic && f->kind == ValueKind::Float)
      f->write(c.get(), Value::ofFloat(yaw), error);
}

// Group, pose and table row are handled separately: a missing group or pose does not stop the row
// from being applied.
void MissionController_ZI3::set_totalenemy() {
  const int i = GlobalScripts::CurrLevelIndex;
  // An index with no group or pose (a list the scene left short) skips that step alone.
  if (GameObject* group = at(Enemyplayer, i)) group->setActive(true);
  else logLine("MissionController_ZI3: no enemy group for mission index ", i);
  if (GameObject* hero = player.get())
    if (GameObject* pose = at(playerpos, i)) {
      hero->transform().setPosition(pose->transform().position());
      hero->transform().setEulerAngles(pose->transform().eulerAngles());
      // The pose's forward axis, flattened to x and z, gives the heading without reading Euler
      // angles, which can describe one rotation in several ways. Ahead of (0, 0, 1) gives 0
      // degrees and (1, 0, 0) gives atan2(1, 0), about 1.5708 radians, times 57.29578 = 90
      // degrees.
      const Vec3 ahead = pose->transform().rotation() * Vec3(0, 0, 1);
      lookAlong(std::atan2(ahead.x, ahead.z) * 57.29578f);
    }
  const Row* r = row(i);
  if (!r) return;
  totalenemy = r->totalenemy;
  mission::setActive(hammer, r->hammer);
  mission::setActive(knife, !r->hammer);
  // A row without showTime does not hide the display; it stays as the scene has it.
  if (r->showTime) mission::setActive(timetext, true);
  if (ui::Text* t = missionstatement.get()) t->setText(r->text);
  giveHeroHealth(r->heroHP);
}

void MissionController_ZI3::giveHeroHealth(int hp) {
  // The health component lives in the combat room, above this one: it is reached by its
  // reflected name and fields, as a scene file reaches it. Whichever of the two takes its
  // first frame first, the hero starts full: the health copies HP to hp on its own first
  // frame, and a copy taken already is topped up here.
  GameObject* hero = player.get();
  const TypeInfo* type = TypeRegistry::global().find("HealthManager");
  if (!hero || !type) return;
  for (auto& c : hero->components()) {
    // The first component that is a HealthManager, or derives from it, gets the health, and the
    // search ends there.
    if (!type->isInstance(c.get())) continue;
    std::string error;
    // Maximum and current value are written one after the other; if one write fails it is logged
    // and the other is still tried.
    for (const char* name : {"HP", "hp"})
      if (const FieldInfo* f = type->findField(name); !f || !f->write(c.get(), Value::ofInt(hp), error))
        logLine("MissionController_ZI3: cannot set HealthManager.", name, ": ", error);
    return;
  }
}

// Reports the win on the exact match, so defeats beyond the total do not report again. Mission
// index 4 has a total of 4: the fourth defeat calls OnSuccessAfter(), a fifth only raises the
// count. An index outside 0 to kMissionCount - 1 counts without reporting.
void MissionController_ZI3::Counter_enemy() {
  ++enemycount;
  const int i = GlobalScripts::CurrLevelIndex;
  if (i >= 0 && i < GlobalScripts::kMissionCount && enemycount == totalenemy)
    if (auto* gm = GameManager_ZI3::get()) gm->OnSuccessAfter();
}

// Index 4, the fifth mission, fails with a scene first: fire and its sound at 2 s, the building's
// new material at 2.6 s, the failure report at 6 s. The other missions report at once. The delays
// must keep this order, or the failure would cut into the fire.
void MissionController_ZI3::onfailcondition() {
  auto* gm = GameManager_ZI3::get();
  if (GlobalScripts::CurrLevelIndex != 4) {
    if (gm) gm->OnFail();
    return;
  }
  invoke("playeffectonbuild", 2);
  invoke("changebuildmat", 2.6f);
  mission::setActive(smoothcamera, true);
  if (auto* d = GameDialogs_ZI3::get()) d->ClearUI();
  if (gm) gm->OnFailAfter(6);
}

void MissionController_ZI3::playeffectonbuild() {
  mission::setActive(fire, true);
  if (AudioSource* s = mission::mainCameraAudio(world()); s && firesound) s->playOneShot(firesound);
}

// Changes a copy of the material list and assigns it back whole. Slot 0 is replaced and further
// slots are kept, so {a, b} becomes {mat, b}; an empty list becomes {mat}.
void MissionController_ZI3::changebuildmat() {
  GameObject* b = building.get();
  MeshRenderer* r = b ? b->getComponent<MeshRenderer>() : nullptr;
  if (!r || !mat) return;
  std::vector<AssetRef<Material>> materials = r->materials;
  if (materials.empty()) materials.push_back(mat);
  else materials[0] = mat;
  r->materials = std::move(materials);
}

// ---- Vavarez_Controler ----

void Vavarez_Controler::describe(TypeBuilder<Vavarez_Controler>& t) {
  t.field("Enemyplayer", &Vavarez_Controler::Enemyplayer)
      .field("enemycount", &Vavarez_Controler::enemycount)
      .field("totalenemy", &Vavarez_Controler::totalenemy)
      .field("Arrow", &Vavarez_Controler::Arrow)
      .field("missionstatement", &Vavarez_Controler::missionstatement)
      .op("set_totalenemy", &Vavarez_Controler::set_totalenemy)
      .op("Counter_enemy", &Vavarez_Controler::Counter_enemy);
}

void Vavarez_Controler::onStart() {
  enemycount = 0;
  totalenemy = 0;
  set_totalenemy();
}

// An index beyond the list passes nullptr on as the target, so the arrow is not left on the
// previous opponent.
void Vavarez_Controler::pointArrowAt(int index) {
  GameObject* arrow = Arrow.get();
  TargetPod* pod = arrow ? arrow->getComponent<TargetPod>() : nullptr;
  if (pod) pod->setarowtarget(at(Enemyplayer, index));
}

void Vavarez_Controler::set_totalenemy() {
  static const char* const texts[] = {"Go Fight with Gangster.", "Go Fight with two Gangsters.",
                                      "Go Fight with three Gangsters."};
  const int i = GlobalScripts::CurrLevelIndex;
  // Only the duel missions point the arrow: elsewhere the list is empty and the arrow
  // belongs to the objectives or the rescue.
  if (i < 0 || i > 2) return;
  // Uses enemycount, which onStart() has just set to 0, so the arrow begins at the first opponent.
  // That opponent is pointed at but not activated here; the scene has to show it.
  pointArrowAt(enemycount);
  // Index 0 needs one defeat, index 2 needs three, matching the number named in the text.
  totalenemy = i + 1;
  if (ui::Text* t = missionstatement.get()) t->setText(texts[i]);
}

// The raised count doubles as the list index of the next opponent. At mission index 1 the total is
// 2: the first defeat makes the count 1 and reveals entry 1, the second makes it 2 and calls
// OnSuccess(). The early return keeps the arrow and the list untouched after the win.
void Vavarez_Controler::Counter_enemy() {
  ++enemycount;
  const int i = GlobalScripts::CurrLevelIndex;
  if (i >= 0 && i <= 2 && enemycount == totalenemy) {
    if (auto* gm = GameManager_ZI3::get()) gm->OnSuccess();
    return;
  }
  // The next opponent; a list without one (a scene short of opponents) reveals nothing.
  if (GameObject* next = at(Enemyplayer, enemycount)) next->setActive(true);
  pointArrowAt(enemycount);
}

// ---- Spawner ----

void Spawner::describe(TypeBuilder<Spawner>& t) {
  t.field("ObjectSpawn", &Spawner::ObjectSpawn)
      .field("timeSpawnTemp", &Spawner::timeSpawnTemp)
      .field("TimeSpawn", &Spawner::TimeSpawn)
      .field("ObjectCount", &Spawner::ObjectCount)
      .field("Radiun", &Spawner::Radiun);
}

void Spawner::onStart() {
  if (auto* r = object().getComponent<MeshRenderer>()) r->setEnabled(false);
  // Room for 32 up front lets the reused list take usual crowds without allocating; it still grows
  // if more are found.
  enemies_.reserve(32);
}

void Spawner::update() {
  GameObject* original = ObjectSpawn.get();
  if (!original) return;
  // The clock first: counting the enemies walks every tagged object.
  const float now = float(world().time().time());
  // With the default 20 s and a last spawn at 0, the first copy can come at 20 s of game time.
  if (now < timeSpawnTemp + TimeSpawn) return;
  enemies_.clear();
  world().findAllWithTag("Enemy", enemies_);
  // The comparison is strict: a limit of 3 spawns at 2 enemies but not at 3, and the default 0
  // spawns none. Copies count towards the limit only if they carry the "Enemy" tag.
  if (!(ObjectCount > float(enemies_.size()))) return;
  Random& random = world().random();
  // A scatter of 0 (or less) drops every copy straight above the spawn point.
  const int x = Radiun > 0 ? random.range(-Radiun, Radiun) : 0;
  const int z = Radiun > 0 ? random.range(-Radiun, Radiun) : 0;
  // The copy appears 20 units above the spawn point, with the scatter applied on the ground plane
  // only.
  Vec3 at = transform().position() + Vec3(float(x), 20, float(z));
  GameObject* copy = world().instantiate(*original, at, quatIdentity());
  // One random factor for all three axes, so the copy changes size but not proportions.
  const float s = float(random.range(5, 20));
  copy->transform().setLocalScale(Vec3(s));
  // Restarted only after a spawn. While the limit holds spawning back, the interval stays expired,
  // so a replacement comes on the first update that finds too few enemies.
  timeSpawnTemp = now;
}

// ---- CallOnEnable ----

void CallOnEnable::describe(TypeBuilder<CallOnEnable>& t) { t.field("onShow", &CallOnEnable::onShow); }

// Bindings run in list order and again on each enable; unlike TriggerCall there is no once-only
// latch, so they must bear repeating.
void CallOnEnable::onEnable() {
  for (auto& binding : onShow) world().callBinding(binding, "enable");
}

// ---- TriggerCall ----

void TriggerCall::describe(TypeBuilder<TriggerCall>& t) {
  t.field("tagFilter", &TriggerCall::tagFilter).field("once", &TriggerCall::once).field("onEnter", &TriggerCall::onEnter);
}

void TriggerCall::onTriggerEnter(Collider& other) {
  if (once && fired_) return;
  // Tested before the latch is set, so an object with another tag does not use up the single
  // firing.
  if (!tagFilter.empty() && other.object().tag() != tagFilter) return;
  // Set before the bindings run, so an entry caused by one of them already finds the trigger used
  // when once is on. Nothing here clears it, so disabling and enabling the object does not rearm
  // it.
  fired_ = true;
  for (auto& binding : onEnter) world().callBinding(binding, "trigger");
}

}  // namespace game
