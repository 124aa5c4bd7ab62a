// The table of loaded recordings behind the kit's sound operations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

// Frees every decoded recording and unmaps every mapped one; handles issued
// before this call are never valid again. PlatformShutdown calls it.
void sound_release_all();

// Bounds on what one load may deliver. The frame bound is what a signed
// 32-bit frame count can hold, so that a caller keeping the count in an int
// reads it whole; a caller with tighter arithmetic checks the count itself.
// The byte bound is there for tests and the fuzzer, which lower both to
// exercise the "too long" and "out of memory" paths quickly.
struct SoundLimits {
  long long max_frames = INT32_MAX;
  std::size_t max_bytes = SIZE_MAX;
  bool allow_mapping = true;  // off: 16-bit WAVE is decoded like the rest
  // Decoded frames beyond this many bytes go to a temporary file.
  std::size_t spill_bytes = std::size_t{16} << 20;
  // Parts decoded at once for a recording past spill_bytes; 0: one per core.
  int decode_parts = 0;
  // A mapped recording from this many bytes on is read through large pages.
  std::size_t large_page_bytes = std::size_t{64} << 20;
  // Temporary files of this many bytes on are freed by a child process, so
  // that the end of a run does not wait for the file system.
  std::size_t child_release_bytes = std::size_t{256} << 20;
};
SoundLimits& sound_limits();

// One loaded recording: interleaved native 16-bit frames, either owned
// (malloc) or pointing into a read-only mapping of the file or of the
// temporary file its decoded frames went to.
struct Recording {
  const std::int16_t* frames = nullptr;
  long long frame_count = 0;
  int channels = 0;
  int sample_rate = 0;
  std::int16_t* owned = nullptr;  // freed with free()
  void* map_base = nullptr;       // unmapped with munmap(), or a large-page view
  std::size_t map_length = 0;
  bool spilled = false;           // the mapping is of unlinked temporary files
};

// Takes ownership of the recording; the new handle, or -1 when the table is
// out of handles (the recording is then released).
int sound_table_add(Recording recording);

// Releases the memory or mapping a recording holds.
void sound_release(Recording& recording);

}  // namespace kit
