#include "app/modules.h"

#include "engine/core/reflect.h"

namespace app {

void registerAllTypes() {
  // Each module's registerTypes joins here as the module lands.
  (void)engine::TypeRegistry::global();
}

struct Modules::Impl {
  engine::World& world;
  ModuleOptions options;
};

Modules::Modules(engine::World& world, const ModuleOptions& options) : impl_(new Impl{world, options}) {}
Modules::~Modules() = default;

ScenarioHooks Modules::scenarioHooks() { return {}; }
bool Modules::pumpEvents() { return true; }
bool Modules::paused() const { return false; }
void Modules::present() {}
bool Modules::hasWindow() const { return false; }

}  // namespace app
