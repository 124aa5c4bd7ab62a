/*
 * Builds WAVE files byte by byte for tests: the put helpers append little-endian fields, hand_wave
 * assembles a RIFF header from chosen fields followed by a payload, and write_file stores the
 * bytes and can grow the file past them.
 */
#include "wave_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace test_support {

// Low byte first; bits above 16 are dropped.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

void put_id(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(id[i]));
}

Bytes le_samples(const std::vector<short>& samples) {
  Bytes b;
  for (short s : samples) put16(b, static_cast<std::uint16_t>(s));
  return b;
}

Bytes hand_wave(const WaveFields& f, std::uint32_t declared_bytes, const Bytes& payload) {
  Bytes b;
  put_id(b, "RIFF");
  // Counts everything after this field, e.g. fmt_size 16 and 1000 data bytes give 4+8+16+8+1000 =
  // 1036.
  put32(b, 4 + 8 + f.fmt_size + 8 + declared_bytes);
  put_id(b, "WAVE");
  put_id(b, "fmt ");
  put32(b, f.fmt_size);
  // Bytes per frame, bits rounded up to whole bytes: 2 channels of 16 bits give 4, so the byte
  // rate is 176400.
  const std::uint16_t block = static_cast<std::uint16_t>(f.channels * ((f.bits + 7) / 8));
  put16(b, f.format_tag);
  put16(b, f.channels);
  put32(b, f.sample_rate);
  put32(b, f.sample_rate * block);
  put16(b, block);
  put16(b, f.bits);
  // Zero-fills the fmt chunk past its 16 standard bytes.
  for (std::uint32_t i = 16; i < f.fmt_size && i < 64; ++i) b.push_back(0);
  put_id(b, "data");
  put32(b, declared_bytes);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

bool write_file(const std::string& path, const Bytes& bytes, long long file_size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // ftruncate past the end leaves a hole that reads as zeros.
  if (ok && file_size > static_cast<long long>(bytes.size())) {
    ok = ftruncate(fd, static_cast<off_t>(file_size)) == 0;
  }
  return close(fd) == 0 && ok;
}

}  // namespace test_support
