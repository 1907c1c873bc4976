#pragma once
// WAV files: 16-bit PCM, mono or stereo, any sample rate. The reader is strict (a
// damaged or unsupported file is refused with a reason, never half-read); the writer is
// what the sound synthesiser in tools/ uses. No dependency on the rest of the engine, so
// build-time tools can link it alone.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::wav {

struct Pcm16 {
  int sampleRate = 0;
  int channels = 0;               // 1 or 2
  std::vector<int16_t> samples;   // interleaved, frames × channels
  size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

// Parses a whole file held in memory. False with `error` set (one short sentence) when
// the bytes are not a complete 16-bit PCM WAV.
bool parse(std::span<const uint8_t> bytes, Pcm16& out, std::string& error);
// Reads and parses a file; the error names what was wrong, not the path.
bool read(const std::string& path, Pcm16& out, std::string& error);

// The bytes of a canonical 44-byte-header WAV.
std::vector<uint8_t> encode(const Pcm16& pcm);
// Writes atomically enough for a build step: a temporary beside the target, then rename.
bool write(const std::string& path, const Pcm16& pcm, std::string& error);

}  // namespace engine::wav
