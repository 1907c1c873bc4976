#include "engine/ui/ui.h"

#include "engine/core/object.h"
#include "engine/input/input.h"

namespace engine::ui {

void registerTypes(TypeRegistry& registry) {
  registry.add<Canvas>();
  registry.add<UIRect>();
  registry.add<Image>();
  registry.add<Text>();
  registry.add<Button>();
  registry.add<Slider>();
  registry.add<Joystick>();
  registry.add<TouchPad>();
  registry.add<TouchButton>();
}

std::unique_ptr<UiSystem> install(World& world) { return std::make_unique<UiSystem>(world); }

bool clickAt(World& world, Vec2 screen, std::string& why) {
  Input* input = world.service<Input>();
  if (!input || !world.service<UiSystem>()) {
    why = input ? "no screen UI is installed" : "no input module is installed";
    return false;
  }
  input->injectPointer(UiSystem::kScriptPointer, screen, true);
  input->injectPointer(UiSystem::kScriptPointer, screen, false);
  return true;
}

bool click(World& world, GameObject& target, std::string& why) {
  UiSystem* ui = world.service<UiSystem>();
  if (!ui) {
    why = "no screen UI is installed";
    return false;
  }
  Control* control = target.getComponent<Control>();
  if (!control) {
    why = "'" + target.path() + "' has no button or other control";
    return false;
  }
  if (!target.activeInHierarchy()) {
    why = "'" + target.path() + "' is not active";
    return false;
  }
  Vec2 centre;
  if (!ui->screenCentre(target, centre)) {
    why = "'" + target.path() + "' is not on an active canvas";
    return false;
  }
  Vec2 screen = ui->screenSize();
  if (centre.x < 0 || centre.y < 0 || centre.x >= screen.x || centre.y >= screen.y) {
    why = "'" + target.path() + "' is off screen";
    return false;
  }
  Control* hit = ui->controlAt(centre);
  if (hit != control) {
    GameObject* top = ui->hitTest(centre);
    why = "'" + target.path() + "' is covered by '" + (top ? top->path() : std::string("nothing")) + "'";
    return false;
  }
  return clickAt(world, centre, why);
}

}  // namespace engine::ui
