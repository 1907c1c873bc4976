// The UI's steady frame does not touch the heap: layout, pointers, controls, labels
// that change text, and the draw list all reuse what earlier frames reserved.
#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/engine/ui/ui_fixture.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// Every allocation of the process passes here; only those while counting are counted.
// (GCC cannot see that these replace the global pair, hence the pragma.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
// The nothrow pair too (the C++ library's temporary buffers use it): otherwise its
// memory comes from the sanitizer's allocator and goes back through free above.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace engine;
using namespace engine::ui;

namespace {

class UiAllocations : public uitest::UiWorld {};

TEST_F(UiAllocations, SteadyFramesAllocateNothing) {
  load(R"(
object "Canvas"
  component Canvas
  end
  object "Timer"
    component UIRect
      anchorMin = 1 1
      anchorMax = 1 1
      pivot = 1 1
      sizeDelta = 160 40
    end
    component Text
      text = "04:40"
      outlineWidth = 1
    end
  end
  object "Stamina"
    component UIRect
      sizeDelta = 300 20
    end
    component Image
      sprite = "rounded"
      fillMethod = "horizontal"
    end
  end
  object "Ring"
    component UIRect
      anchoredPosition = 0 100
    end
    component Image
      sprite = "circle"
      fillMethod = "radial360"
    end
  end
  object "Pad"
    component UIRect
      anchorMin = 0 0
      anchorMax = 0.5 1
      sizeDelta = 0 0
    end
    component Joystick
      base = @"Canvas/Pad/Base"
      stick = @"Canvas/Pad/Base/Knob"
    end
    object "Base"
      component UIRect
        anchorMin = 0 0
        anchorMax = 0 0
        anchoredPosition = 200 200
      end
      component Image
        sprite = "ring"
      end
      object "Knob"
        component UIRect
          sizeDelta = 40 40
        end
        component Image
          sprite = "circle"
        end
      end
    end
  end
end
)");
  auto& timer = get<Text>("Canvas/Timer");
  auto& stamina = get<Image>("Canvas/Stamina");
  auto& ring = get<Image>("Canvas/Ring");
  const char* texts[] = {"04:39", "04:38", "04:37", "04:36"};
  // Warm-up: every glyph and sprite drawn once, a finger on the joystick.
  input().injectPointer(1, {200, 520}, true);
  for (int i = 0; i < 8; ++i) {
    timer.setText(texts[i % 4]);
    frames();
  }
  counting = true;
  for (int i = 0; i < 100; ++i) {
    timer.setText(texts[i % 4]);
    stamina.setFillAmount(float(i % 10) / 10);
    ring.setFillAmount(float(i % 7) / 7);
    ui->frameStart(world);
    ui->render(world);
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_GT(ui->drawList().vertices().size(), 0u);
}

}  // namespace
