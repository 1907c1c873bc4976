/*
 * Converts between WAV bytes and 16-bit sample arrays, with thin file wrappers around both
 * directions. Parsing walks the RIFF chunks from offset 12, checks the format chunk and finishes
 * at the first data chunk; chunks of other kinds are skipped. Encoding lays down one fixed header
 * followed by the samples. Both directions use byte-wise little-endian helpers, so the result does
 * not depend on the host's byte order.
 */
#include "engine/audio/wav.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace engine::wav {
namespace {

// The top byte is widened to unsigned before the shift, since a value of 0x80 or more would
// otherwise land in the sign bit of an int. Bytes 44 AC 00 00 read as 0xAC44, or 44100.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

bool parse(std::span<const uint8_t> bytes, Pcm16& out, std::string& error) {
  const uint8_t* p = bytes.data();
  const size_t n = bytes.size();
  if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  bool haveFormat = false;
  uint16_t channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  size_t pos = 12;
  while (pos + 8 <= n) {
    const uint8_t* chunk = p + pos;
    const uint32_t size = le32(chunk + 4);
    const size_t body = pos + 8;
    // The loop condition guarantees body <= n, so this subtraction cannot wrap, whereas body +
    // size could where size_t is 32 bits wide.
    if (size > n - body) {
      error = "chunk '" + std::string(reinterpret_cast<const char*>(chunk), 4) + "' runs past the end of the file";
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) {
        error = "format chunk too short";
        return false;
      }
      const uint8_t* f = p + body;
      uint16_t format = le16(f);
      channels = le16(f + 2);
      rate = le32(f + 4);
      blockAlign = le16(f + 12);
      bits = le16(f + 14);
      // The GUID fills bytes 24 to 39, hence the 40-byte minimum; a shorter extensible chunk keeps
      // tag 65534 and is refused below.
      if (format == kFormatExtensible && size >= 40) format = le16(f + 24);  // sub-format GUID starts with the tag
      if (format != kFormatPcm) {
        error = "not PCM (format tag " + std::to_string(format) + ")";
        return false;
      }
      if (bits != 16) {
        error = "only 16-bit samples are supported (file has " + std::to_string(bits) + ")";
        return false;
      }
      if (channels < 1 || channels > 2) {
        error = "only mono or stereo is supported (file has " + std::to_string(channels) + " channels)";
        return false;
      }
      // The block size must be 2 for mono or 4 for stereo, so it cannot be zero when the data
      // chunk takes a remainder by it.
      if (rate < 1000 || rate > 192000 || blockAlign != channels * 2) {
        error = "inconsistent format chunk (rate " + std::to_string(rate) + ", block " + std::to_string(blockAlign) + ")";
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        error = "data chunk before the format chunk";
        return false;
      }
      if (size == 0 || size % blockAlign != 0) {
        error = size == 0 ? "no samples" : "data size is not a whole number of frames";
        return false;
      }
      // out is first touched here, after every check, so a failed parse leaves it as it was. Eight
      // stereo bytes become 4 samples, or 2 frames.
      out.sampleRate = int(rate);
      out.channels = channels;
      out.samples.resize(size / 2);
      const uint8_t* d = p + body;
      for (size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = int16_t(le16(d + 2 * i));
      return true;
    }
    // A 5-byte chunk with its body at 20 puts the next header at 26.
    pos = body + size + (size & 1);  // chunks are padded to even length
  }
  error = haveFormat ? "no data chunk" : "no format chunk";
  return false;
}

bool read(const std::string& path, Pcm16& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "cannot open the file";
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return parse(bytes, out, error);
}

std::vector<uint8_t> encode(const Pcm16& pcm) {
  const uint32_t dataBytes = uint32_t(pcm.samples.size() * 2);
  std::vector<uint8_t> b;
  b.reserve(44 + dataBytes);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out the 8 bytes of tag and size that open the file: 44 - 8 = 36.
  put32(b, 36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, kFormatPcm);
  put16(b, uint16_t(pcm.channels));
  put32(b, uint32_t(pcm.sampleRate));
  // Bytes per second: 44100 Hz stereo gives 176400.
  put32(b, uint32_t(pcm.sampleRate * pcm.channels * 2));
  put16(b, uint16_t(pcm.channels * 2));
  put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, dataBytes);
  for (int16_t s : pcm.samples) put16(b, uint16_t(s));
  return b;
}

bool write(const std::string& path, const Pcm16& pcm, std::string& error) {
  const std::vector<uint8_t> bytes = encode(pcm);
  const std::string tmp = path + ".tmp";
  {
    // The inner scope closes the stream before the rename below.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f || !f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()))) {
      error = "cannot write " + tmp;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    error = "cannot rename " + tmp + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace engine::wav
