// A walk over the chunks of a RIFF or RF64 WAVE file, up to its data chunk:
// what the header says, checked against the file's real size. It decides
// whether the data can be mapped as it stands, and tells a truncated data
// chunk from a complete one (libsndfile silently shortens it).
#pragma once

#include <cstdint>
#include <string>

namespace kit {

struct WaveLayout {
  bool rf64 = false;
  bool have_fmt = false;
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;
  // WAVE_FORMAT_EXTENSIBLE only: the valid bits and whether the sub-format
  // is integer PCM.
  std::uint16_t valid_bits = 0;
  bool pcm_subformat = false;
  bool have_data = false;
  std::uint64_t data_offset = 0;  // first byte of the samples
  std::uint64_t data_bytes = 0;   // as the header promises it, or as found
  // The header's data size was left unfinished by its writer; data_bytes
  // then runs to the end of the file (its last whole frame), and size_note
  // says how that was found.
  bool size_from_end = false;
  std::string size_note;
  std::uint64_t file_size = 0;
  std::string problem;  // why the walk ended before a usable data chunk
};

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// Walks the file from its start; the file must start with a WAVE header.
WaveLayout walk_wave_chunks(int fd, std::uint64_t file_size);

// Whether the data chunk promises more bytes than the file holds after it.
inline bool data_truncated(const WaveLayout& w) {
  return w.have_data && w.data_bytes > w.file_size - w.data_offset;
}

}  // namespace kit
