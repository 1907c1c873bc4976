// The mixer, sources, the service and the clips, headless: no device, the same state
// on the frame clock, samples read back through renderMix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <SDL.h>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "tests/support/test_support.h"

using namespace engine;

namespace {

// Sounds are built in memory, played through a source component or the audio service, and checked
// in two ways: by whether a voice still plays after some world frames, and by the level of blocks
// pulled through renderMix. Without a device, world frames move the voices along; with one, its
// callback thread does, and the last tests cover both a failed and a working device. Further tests
// cover WAV parsing, where a clip is loaded from, and the generated sounds. The type registry, log
// and asset cache are global, so tests clear the log or cache before they rely on it.
constexpr float kFrame = 1.f / 60.f;

// A clip of one constant value: mixed output equals value × gain exactly.
std::shared_ptr<AudioClip> level(float value, float seconds, const char* name = "level") {
  // A value of 0.5 is stored as 16384 and 0.1 s becomes 2205 samples. The value must stay below 1,
  // because 1 × 32768 does not fit in an int16_t. A constant level has an RMS equal to itself, so
  // tests can compare the RMS with the expected gain directly.
  wav::Pcm16 pcm;
  pcm.sampleRate = 22050;
  pcm.channels = 1;
  pcm.samples.assign(size_t(seconds * 22050), int16_t(value * 32768));
  return AudioClip::fromPcm(name, std::move(pcm));
}

// A 440 Hz sine with a peak of 12000 / 32768 = 0.37. Its RMS is about 0.26, which is why the
// playback test can ask for more than 0.2.
std::shared_ptr<AudioClip> tone(float seconds) {
  wav::Pcm16 pcm;
  pcm.sampleRate = 22050;
  pcm.channels = 1;
  for (size_t i = 0; i < size_t(seconds * 22050); ++i)
    pcm.samples.push_back(int16_t(12000 * std::sin(6.2831853 * 440 * double(i) / 22050)));
  return AudioClip::fromPcm("tone", std::move(pcm));
}

struct Mix {
  std::vector<float> samples;
  float rms(int channel) const {
    double sum = 0;
    // Samples are interleaved left, right, so channel 0 or 1 is the starting offset, the step is
    // 2, and the sum is divided by half the sample count.
    for (size_t i = channel; i < samples.size(); i += 2) sum += samples[i] * samples[i];
    return float(std::sqrt(sum / double(samples.size() / 2)));
  }
  float peak() const {
    float m = 0;
    for (float s : samples) m = std::max(m, std::fabs(s));
    return m;
  }
};

Mix render(Audio& audio, size_t frames = 1024) {
  Mix m;
  // Two floats per frame, as the output is stereo even when the clip is mono.
  m.samples.resize(2 * frames);
  audio.renderMix(m.samples.data(), frames);
  return m;
}

class AudioTest : public testing::Test {
 protected:
  void SetUp() override {
    audio::registerTypes(TypeRegistry::global());
    // Cleared after the types are registered, so that each test starts with an empty log.
    Log::clear();
  }
  void run(float seconds) {
    // Moves voices by whole world frames: 0.5 s is 30 frames. Nothing is rendered here.
    for (int i = 0; i < int(std::lround(seconds / kFrame)); ++i) world.frame(kFrame);
  }
  // Returns a plain pointer: the component belongs to an object of the fixture's world and is
  // valid as long as that object is.
  AudioSource* source(std::shared_ptr<AudioClip> clip, bool loop) {
    GameObject* o = world.createObject("Speaker");
    auto* s = o->addComponent<AudioSource>();
    s->clip.ptr = std::move(clip);
    s->loop = loop;
    return s;
  }
  World world;
  // The declaration order is needed: install() takes the finished world, and the reference below
  // is looked up only after the service has been installed. Destruction runs the other way, so the
  // module goes before the world. The false asks for no output device.
  std::unique_ptr<audio::AudioModule> module = audio::install(world, false);
  Audio& service = *world.service<Audio>();
};

TEST_F(AudioTest, PlayedClipGivesSoundAndSilenceOtherwise) {
  EXPECT_FALSE(service.hasDevice());
  EXPECT_EQ(render(service).peak(), 0.f);
  AudioSource* s = source(tone(1), false);
  s->play();
  EXPECT_TRUE(s->isPlaying());
  Mix m = render(service);
  EXPECT_GT(m.rms(0), 0.2f);
  EXPECT_GT(m.rms(1), 0.2f);
}

TEST_F(AudioTest, LoopKeepsPlayingPastItsLengthAndOneShotEnds) {
  AudioSource* looped = source(level(0.25f, 0.1f), true);
  AudioSource* once = source(level(0.25f, 0.1f), false);
  looped->play();
  once->play();
  // Five times the clip length. If the one-shot were still sounding, the level below would be 0.5
  // instead of 0.25.
  run(0.5f);
  EXPECT_TRUE(looped->isPlaying());
  EXPECT_FALSE(once->isPlaying());
  EXPECT_NEAR(render(service).rms(0), 0.25f, 0.01f);  // the loop alone
}

TEST_F(AudioTest, StopEndsAfterAShortFade) {
  AudioSource* s = source(level(0.5f, 2), true);
  s->play();
  // One block is rendered first so that the voice is sounding at its full level when stop() comes
  // and the fade has something to fall from.
  render(service);
  s->stop();
  // The source counts as stopped at once, although its voice still sounds for the fade in the next
  // block.
  EXPECT_FALSE(s->isPlaying());
  Mix fade = render(service, 256);
  EXPECT_GT(fade.samples[0], 0.4f);      // ramps down from where it was...
  // Index 510 is the left sample of frame 255, the last of the 256 rendered.
  EXPECT_LT(fade.samples[510], 0.01f);   // ...to nothing, without a click
  EXPECT_EQ(render(service).peak(), 0.f);
  EXPECT_EQ(service.mixer().activeVoices(), 0u);
}

TEST_F(AudioTest, PauseHoldsThePlaceAndPlayContinues) {
  AudioSource* s = source(level(0.5f, 1), false);
  s->play();
  run(0.5f);
  s->pause();
  EXPECT_FALSE(s->isPlaying());
  const float at = s->time();
  run(1.f);
  EXPECT_FLOAT_EQ(s->time(), at);
  s->play();
  EXPECT_TRUE(s->isPlaying());
  // Half a second of the clip was left at the pause, so 0.6 s finishes it. Had play() started
  // over, the 1 s clip would still be running here.
  run(0.6f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, FortyOneShotsStealVoicesSafely) {
  auto clip = level(0.05f, 1);
  AudioSource* s = source(clip, false);
  // One-shots and clips at points draw on the same voices. No frame runs between the 80 requests,
  // so none ends by itself, and each request beyond kVoices has to take a voice from an earlier
  // one.
  for (int i = 0; i < 40; ++i) s->playOneShot(clip.get());
  for (int i = 0; i < 40; ++i) service.playClipAtPoint(clip.get(), Vec3(0, 0, float(i)));
  EXPECT_EQ(service.mixer().activeVoices(), size_t(Mixer::kVoices));
  EXPECT_EQ(service.mixer().stolenCount(), 80u - Mixer::kVoices);
  Mix m = render(service);
  EXPECT_GT(m.peak(), 0.f);
  EXPECT_LE(m.peak(), 1.f);  // clamped, however many voices pile up
  s->stop();
  EXPECT_TRUE(std::all_of(m.samples.begin(), m.samples.end(), [](float x) { return std::isfinite(x); }));
}

TEST_F(AudioTest, DisablingTheComponentStopsItsVoices) {
  auto clip = level(0.3f, 2);
  AudioSource* s = source(clip, true);
  s->play();
  // A one-shot takes a voice of its own beside the looping clip, so disabling has two voices to
  // end. The count drops to 0 without a frame or a render in between.
  s->playOneShot(clip.get());
  EXPECT_EQ(service.mixer().activeVoices(), 2u);
  s->setEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(service.mixer().activeVoices(), 0u);
}

TEST_F(AudioTest, PlayOnEnableStartsWithTheObject) {
  GameObject* o = world.createObject("Radio");
  // Inactive first, so that the clip and the flag are in place before the component is enabled for
  // the first time.
  o->setActive(false);
  auto* s = o->addComponent<AudioSource>();
  s->clip.ptr = level(0.2f, 1);
  s->playOnEnable = true;
  EXPECT_FALSE(s->isPlaying());
  o->setActive(true);
  EXPECT_TRUE(s->isPlaying());
  o->setActive(false);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, ClipAtPointFadesWithDistanceAndPans) {
  GameObject* ear = world.createObject("Camera");
  ear->setTag("MainCamera");
  ear->transform().setPosition({0, 0, 0});
  // Positions are taken up on the frame clock, so a frame has to pass before the camera counts as
  // the listener.
  world.frame(kFrame);
  auto clip = level(0.5f, 5);
  // Expected levels are 0.5 × 1 / distance: 0.25 at 2 and 0.05 at 10. At 4 to the right the near
  // ear gets 0.5 / 4 = 0.125 and the far ear 0.3 of that, 0.0375.
  struct Case {
    Vec3 at;
    float left, right;
  } cases[] = {
      {{0, 0, 0.5f}, 0.5f, 0.5f},     // inside the minimum distance: full
      {{0, 0, 2}, 0.25f, 0.25f},      // inverse distance
      {{0, 0, 10}, 0.05f, 0.05f},
      {{0, 0, 600}, 0, 0},            // past the maximum distance
      {{4, 0, 0}, 0.0375f, 0.125f},   // to the right: mostly the right ear
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "source at " << c.at.x << "," << c.at.z);
    VoiceId v = service.playClipAtPoint(clip.get(), c.at, 1);
    // The very first block is compared, so a new voice must start at its final gain instead of
    // ramping up to it.
    Mix m = render(service, 256);
    EXPECT_NEAR(m.rms(0), c.left, 1e-3f);
    EXPECT_NEAR(m.rms(1), c.right, 1e-3f);
    service.mixer().stop(v);
    // Lets the fade of the stopped voice run out, as its tail would otherwise add to the next
    // case.
    render(service, 256);
  }
}

TEST_F(AudioTest, SpatialSourceFollowsItsObject) {
  GameObject* ear = world.createObject("Camera");
  ear->setTag("MainCamera");
  AudioSource* s = source(level(0.5f, 5), true);
  s->spatial = true;
  // At distance 1 the source is still at full level; at 5 it drops to 0.5 / 5 = 0.1.
  s->object().transform().setPosition({0, 0, 1});
  s->play();
  world.frame(kFrame);
  render(service);
  EXPECT_NEAR(render(service).rms(0), 0.5f, 1e-3f);
  s->object().transform().setPosition({0, 0, 5});
  world.frame(kFrame);
  render(service);  // the gain ramps over one block
  EXPECT_NEAR(render(service).rms(0), 0.1f, 1e-3f);
}

TEST_F(AudioTest, BackgroundingHoldsEverything) {
  AudioSource* s = source(level(0.5f, 0.2f), false);
  s->play();
  service.setPaused(true);
  // A full second is five times the clip's length, so the clip would have ended if frames still
  // moved it.
  run(1.f);
  EXPECT_TRUE(s->isPlaying());
  service.setPaused(false);
  run(0.3f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, MasterVolumeScalesEverything) {
  AudioSource* s = source(level(0.5f, 1), true);
  s->play();
  service.setMasterVolume(0.5f);
  EXPECT_NEAR(render(service).rms(0), 0.25f, 1e-3f);
}

// ---- clips -------------------------------------------------------------------------------

std::vector<uint8_t> goodWav() {
  wav::Pcm16 pcm;
  pcm.sampleRate = 22050;
  pcm.channels = 1;
  // Six mono samples, 12 bytes of data, with both ends of the 16-bit range among them.
  pcm.samples = {0, 1000, -1000, 32767, -32768, 5};
  return wav::encode(pcm);
}

TEST(Wav, RoundTripKeepsEverySample) {
  wav::Pcm16 back;
  std::string error;
  ASSERT_TRUE(wav::parse(goodWav(), back, error)) << error;
  EXPECT_EQ(back.sampleRate, 22050);
  EXPECT_EQ(back.channels, 1);
  EXPECT_EQ(back.samples, (std::vector<int16_t>{0, 1000, -1000, 32767, -32768, 5}));
}

TEST(Wav, DamagedFilesAreRefusedWithAReason) {
  // Damages a fresh copy for each case. The byte offsets in the table rely on encode() writing the
  // plain 44-byte header: format at 20, channels at 22, frame size at 32, bits at 34, data size at
  // 40.
  auto with = [](auto change) {
    std::vector<uint8_t> b = goodWav();
    change(b);
    return b;
  };
  // Each case breaks one thing so that the intended check answers. Six channels also set the frame
  // size to 6 × 2 = 12, which keeps the header consistent; cutting at 36 drops the data chunk
  // whole; a data size of 3 is no multiple of the 2-byte frame.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a RIFF/WAVE file"},
      {"cut in the samples", with([](auto& b) { b.resize(b.size() - 3); }), "runs past the end"},
      {"8-bit", with([](auto& b) { b[34] = 8; }), "only 16-bit"},
      {"compressed", with([](auto& b) { b[20] = 2; }), "not PCM"},
      {"six channels", with([](auto& b) { b[22] = 6; b[32] = 12; }), "mono or stereo"},
      {"no data chunk", with([](auto& b) { b.resize(36); }), "no data chunk"},
      {"odd data size", with([](auto& b) { b[40] = 3; }), "whole number of frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wav::Pcm16 out;
    std::string error;
    EXPECT_FALSE(wav::parse(c.bytes, out, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(Clip, DamagedOrMissingFileGivesOneLogLineAndNothing) {
  audio::registerTypes(TypeRegistry::global());
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "audio");
  std::vector<uint8_t> bytes = goodWav();
  bytes.resize(bytes.size() - 3);
  std::ofstream(dir.path() / "audio" / "broken.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  WorldConfig config;
  config.contentDir = dir.str();
  World world(config);
  auto module = audio::install(world, false);
  // The library is shared by the whole process, so results cached by earlier tests would change
  // what is loaded and logged here.
  AssetLibrary::global().clearCache();
  Log::clear();
  EXPECT_FALSE(audio::loadClip("broken"));
  // The second request fails as well but adds no line; a different missing name further down does
  // add one.
  EXPECT_FALSE(audio::loadClip("broken"));
  ASSERT_EQ(Log::lines().size(), 1u);
  EXPECT_NE(Log::lines()[0].find("broken.wav"), std::string::npos) << Log::lines()[0];
  EXPECT_NE(Log::lines()[0].find("runs past the end"), std::string::npos) << Log::lines()[0];
  EXPECT_FALSE(audio::loadClip("nowhere"));
  EXPECT_EQ(Log::lines().size(), 2u);
}

TEST(Clip, ContentFolderComesBeforeTheGeneratedSounds) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "audio");
  wav::Pcm16 pcm;
  // The rate tells which file was loaded: 8000 is the one written here, 22050 a generated one. The
  // folder has no explosion, so that name falls through to the generated sounds.
  pcm.sampleRate = 8000;
  pcm.channels = 2;
  pcm.samples.assign(16, 7);
  std::string error;
  ASSERT_TRUE(wav::write((dir.path() / "audio" / "click.wav").string(), pcm, error)) << error;
  auto own = AudioClip::load(dir.str(), "click", error);
  ASSERT_TRUE(own) << error;
  EXPECT_EQ(own->sampleRate(), 8000);
  auto generated = AudioClip::load(dir.str(), "explosion", error);
  ASSERT_TRUE(generated) << error;
  EXPECT_EQ(generated->sampleRate(), 22050);
}

// ---- the synthesised sounds ---------------------------------------------------------------

TEST(GeneratedSounds, EveryNamedSoundExistsWithASensibleLength) {
  struct Case {
    const char* name;
    float minSeconds, maxSeconds;
  } cases[] = {
      {"click", 0.02f, 0.3f},      {"success", 0.8f, 4},     {"fail", 0.8f, 4},       {"punch", 0.1f, 1},
      {"kick", 0.1f, 1},           {"gunshot", 0.2f, 2},     {"bullet_hit", 0.1f, 1}, {"explosion", 1, 5},
      {"fire_loop", 2, 8},         {"music_menu", 8, 16},    {"music_mission", 8, 16}, {"whoosh", 0.3f, 2},
      {"grow", 0.5f, 3},           {"shrink", 0.5f, 3},      {"coin", 0.1f, 1},       {"footstep", 0.05f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto clip = AudioClip::load(IRONHOLD_SOURCE_CONTENT, c.name, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_GE(clip->length(), c.minSeconds);
    EXPECT_LE(clip->length(), c.maxSeconds);
    int peak = 0;
    // In int, -32768 has the magnitude 32768, so a sample at the negative limit fails the clipping
    // check as well.
    for (int16_t s : clip->pcm.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 16000);   // loud enough to hear
    EXPECT_LT(peak, 32767);   // and never clipped
  }
}

TEST(GeneratedSounds, SynthesiserIsDeterministic) {
  testing_support::TempDir dir;
  const std::string command = std::string(SOUND_SYNTH) + " " + dir.str();
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"explosion", "music_mission", "fire_loop"}) {
    // A file that cannot be opened reads as empty, and two empty results would compare equal. That
    // is why the fresh one is first checked to hold something.
    auto read = [](const std::filesystem::path& p) {
      std::ifstream f(p, std::ios::binary);
      return std::vector<char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    const auto fresh = read(dir.path() / (std::string(name) + ".wav"));
    EXPECT_FALSE(fresh.empty());
    EXPECT_EQ(fresh, read(std::filesystem::path(IRONHOLD_GENERATED_DIR) / "audio" / (std::string(name) + ".wav"))) << name;
  }
}

}  // namespace

// ---- the device ------------------------------------------------------------------------

namespace {

class AudioDevice : public testing::Test {
 protected:
  // The variable belongs to the process, so it is removed to keep later tests from opening the
  // driver chosen here.
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(AudioDevice, NoDeviceIsOneLogLineAndTheGameGoesOnSilently) {
  audio::registerTypes(TypeRegistry::global());
  // Must be set before install(), which is where the device is opened.
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  World world;
  Log::clear();
  auto module = audio::install(world, true);
  Audio& service = *world.service<Audio>();
  EXPECT_FALSE(service.hasDevice());
  ASSERT_EQ(Log::lines().size(), 1u);
  // rfind with position 0 matches only at the start of the line, leaving the rest of the message
  // free.
  EXPECT_EQ(Log::lines()[0].rfind("Audio: no output device", 0), 0u) << Log::lines()[0];
  auto* s = world.createObject("Speaker")->addComponent<AudioSource>();
  s->clip.ptr = level(0.5f, 0.2f);
  s->play();
  EXPECT_TRUE(s->isPlaying());
  for (int i = 0; i < 30; ++i) world.frame(kFrame);
  EXPECT_FALSE(s->isPlaying());  // ended on the frame clock as it would have aloud
}

TEST_F(AudioDevice, ARealDeviceDrivesTheVoicesFromItsOwnThread) {
  audio::registerTypes(TypeRegistry::global());
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // SDL's own silent device: a real callback thread
  World world;
  auto module = audio::install(world, true);
  Audio& service = *world.service<Audio>();
  ASSERT_TRUE(service.hasDevice());
  // The temporary shared_ptr ends with this statement, so the voice plays on after the test has
  // let go of the clip.
  VoiceId v = service.playClip(level(0.5f, 0.2f).get(), 1);
  EXPECT_TRUE(service.mixer().isPlaying(v));
  // One second would finish the 0.2 s clip if frames still moved the voice.
  world.frame(1);  // frames do not move voices when a device does
  EXPECT_TRUE(service.mixer().isPlaying(v));
  // Polls for up to 200 × 10 ms = 2 s, since the callback thread runs in real time; the loop ends
  // as soon as the voice does.
  for (int i = 0; i < 200 && service.mixer().isPlaying(v); ++i) SDL_Delay(10);
  EXPECT_FALSE(service.mixer().isPlaying(v));
}

}  // namespace
