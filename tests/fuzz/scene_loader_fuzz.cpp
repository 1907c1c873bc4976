// Fuzz target for the scene loader: any text either loads or fails with one message,
// never a crash, a hang or a half-built scene.
//
// With IRONHOLD_FUZZ (clang): a libFuzzer target, e.g.
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DIRONHOLD_FUZZ=ON
//   cmake --build build-fuzz --target scene_loader_fuzz
//   build-fuzz/tests/fuzz/scene_loader_fuzz -dict=tests/fuzz/scene.dict tests/fuzz/corpus -max_total_time=60
// (give it a scratch folder before tests/fuzz/corpus so new inputs land there).
// Without it: a deterministic mutation run over the corpus, part of the test suite.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

struct Probe : Component {
  IH_COMPONENT(Probe)
 public:
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string text;
  Vec3 offset{0};
  Color tint;
  Ref<GameObject> target;
  std::vector<float> list;
  std::vector<Ref<GameObject>> targets;
  std::vector<CallBinding> onClick;
  void Poke() {}
  void Take(int) {}
};
void Probe::describe(TypeBuilder<Probe>& t) {
  t.field("count", &Probe::count)
      .field("speed", &Probe::speed)
      .field("flag", &Probe::flag)
      .field("text", &Probe::text)
      .field("offset", &Probe::offset)
      .field("tint", &Probe::tint)
      .field("target", &Probe::target)
      .field("list", &Probe::list)
      .field("targets", &Probe::targets)
      .field("onClick", &Probe::onClick)
      .op("Poke", &Probe::Poke)
      .op("Take", &Probe::Take);
}

World& fuzzWorld() {
  static World* w = [] {
    Log::setEcho(false);
    TypeRegistry::global().add<Probe>();
    auto dir = std::filesystem::temp_directory_path() / "ironhold-fuzz-content";
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "prefabs");
    std::ofstream(dir / "prefabs/Thing.prefab") << "object \"Thing\"\n  component Probe\n    target = @.\n  end\nend\n";
    // Something for includes and nested prefabs to reach: a chain, a cycle, a pair.
    std::ofstream(dir / "prefabs/Pair.prefab") << "object \"Pair\"\n  object \"a\" prefab=\"Thing\"\n  end\n"
                                                   "  object \"b\" prefab=\"Thing\"\n  end\nend\n";
    std::ofstream(dir / "scenes/part.scene") << "object \"Part\" prefab=\"Pair\"\nend\ninclude \"leaf.scene\"\n";
    std::ofstream(dir / "scenes/leaf.scene") << "object \"Leaf\"\n  component Probe\n    count = 2\n  end\nend\n";
    std::ofstream(dir / "scenes/loop.scene") << "include \"loop.scene\"\n";
    return new World(WorldConfig{dir.string(), 1});
  }();
  return *w;
}

void runOne(const std::string& text) {
  World& w = fuzzWorld();
  Log::clear();
  size_t before = w.objectCount();
  bool ok = w.loadSceneFromText("Fuzz", text, "fuzz.scene");
  if (!ok) {
    // One message, and the previous scene untouched.
    if (Log::lines().size() != 1 || w.objectCount() != before) std::abort();
  } else {
    w.frame(1.f / 60);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  runOne(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}

#ifndef IRONHOLD_LIBFUZZER
// Deterministic stand-in: mutate the corpus files byte-wise and by splicing lines.
int main(int argc, char** argv) {
  std::string corpus = argc > 1 ? argv[1] : "tests/fuzz/corpus";
  int iterations = argc > 2 ? std::atoi(argv[2]) : 3000;
  std::vector<std::string> seeds;
  for (auto& e : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(e.path());
    std::stringstream s;
    s << in.rdbuf();
    seeds.push_back(s.str());
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "no corpus in %s\n", corpus.c_str());
    return 1;
  }
  // Every corpus file as it is first: the fuzzer's reproducers live there.
  for (auto& seed : seeds) runOne(seed);
  Random rng(7);
  const char alphabet[] = "@\"[]=,()->#\n\t object end component child Probe count 1.5 true none";
  for (int i = 0; i < iterations; ++i) {
    std::string t = seeds[size_t(rng.range(0, int(seeds.size())))];
    int edits = rng.range(1, 8);
    for (int e = 0; e < edits && !t.empty(); ++e) {
      size_t at = size_t(rng.range(0, int(t.size())));
      switch (rng.range(0, 4)) {
        case 0: t.erase(at, size_t(rng.range(1, 12))); break;
        case 1: t.insert(at, 1, alphabet[rng.range(0, int(sizeof alphabet - 1))]); break;
        case 2: t[at] = char(rng.range(1, 256)); break;
        default: {
          const std::string& other = seeds[size_t(rng.range(0, int(seeds.size())))];
          size_t from = size_t(rng.range(0, int(other.size())));
          t.insert(at, other.substr(from, size_t(rng.range(1, 80))));
        }
      }
    }
    runOne(t);
  }
  std::printf("scene loader: %zu corpus files and %d mutations, no crash\n", seeds.size(), iterations);
  return 0;
}
#endif
