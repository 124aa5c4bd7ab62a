// Hand-made WAVE files for the tests: a RIFF header with the fields a test
// chooses, little-endian samples, and files whose tail is a hole (reads as
// silence) so that long recordings cost only what is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& b, std::uint32_t v);
void put32(Bytes& b, std::uint32_t v);
void put_id(Bytes& b, const char* id);

// Samples as little-endian 16-bit values.
Bytes le_samples(const std::vector<short>& samples);

// "fmt " with the given fields and a data chunk declaring `declared_bytes`,
// followed by `payload`.
struct WaveFields {
  std::uint16_t format_tag = 1;
  std::uint16_t channels = 2;
  std::uint32_t sample_rate = 44100;
  std::uint16_t bits = 16;
  std::uint32_t fmt_size = 16;
};
Bytes hand_wave(const WaveFields& f, std::uint32_t declared_bytes, const Bytes& payload);

// Writes `bytes`; a larger file_size extends the file with a hole. false on
// any failure.
bool write_file(const std::string& path, const Bytes& bytes, long long file_size = 0);

}  // namespace test_support
