/*
 * Keeps every loaded recording in one vector and hands out int handles that index it from
 * first_handle on, so the exported query functions find a recording in constant time.
 * sound_table_add takes a recording in and returns its handle, sound_release gives back its memory
 * or mapping, and sound_release_all empties the table and moves first_handle past every handle
 * issued so far.
 */
#include "sound_table.h"

#include <kit/kit.h>
#include <sys/mman.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "../log.h"
#include "child_release.h"
#include "large_page_view.h"
#include "map_guard.h"

namespace kit {
namespace {

std::vector<Recording> table;
// Handles keep counting across shutdowns, so that a handle from before the
// last shutdown never names a recording loaded after it.
int first_handle = 0;

// A valid empty buffer for recordings of 0 frames: the viewer fetches the
// pointer even when it reads nothing.
const std::int16_t no_frames[1] = {0};

// Handles below first_handle, negatives included, find nothing; the index is computed in long long
// so the subtraction cannot overflow int.
const Recording* find(int handle) {
  if (handle < first_handle) return nullptr;
  long long index = static_cast<long long>(handle) - first_handle;
  if (index >= static_cast<long long>(table.size())) return nullptr;
  return &table[static_cast<std::size_t>(index)];
}

}  // namespace

SoundLimits& sound_limits() {
  static SoundLimits limits;
  return limits;
}

void sound_release(Recording& recording) {
  if (recording.map_base) {
    map_guard_remove(recording.map_base);
    const auto unmap = [](void* context) {
      Recording& r = *static_cast<Recording*>(context);
      if (!large_page_view_close(r.map_base)) munmap(r.map_base, r.map_length);
    };
    // Only spilled mappings at or past child_release_bytes are handed to release_in_child; smaller
    // ones and mappings of the loaded file itself are unmapped here.
    if (recording.spilled && recording.map_length >= sound_limits().child_release_bytes)
      release_in_child(unmap, &recording);
    else
      unmap(&recording);
  }
  std::free(recording.owned);
  // Resetting to an empty Recording makes a second release of the same entry do nothing: map_base
  // is null and free(nullptr) is a no-op.
  recording = Recording{};
}

int sound_table_add(Recording recording) {
  // The next handle would be first_handle + size; refusing at INT_MAX keeps every handle an int,
  // and the recording is released because the caller has handed over ownership.
  if (static_cast<long long>(first_handle) + static_cast<long long>(table.size()) >= INT_MAX) {
    sound_release(recording);
    return -1;
  }
  if (!recording.frames) recording.frames = no_frames;
  table.push_back(recording);
  // With first_handle 5 and two entries already held, the push makes size 3 and the handle is 5 +
  // 3 - 1 = 7.
  return first_handle + static_cast<int>(table.size()) - 1;
}

void sound_release_all() {
  for (Recording& recording : table) sound_release(recording);
  long long next = static_cast<long long>(first_handle) + static_cast<long long>(table.size());
  first_handle = next >= INT_MAX ? INT_MAX : static_cast<int>(next);
  table.clear();
  table.shrink_to_fit();
}

}  // namespace kit

int QuerySoundFormat(int handle, int* channels, int* bits_per_sample, int* sample_rate,
                     int* is_float) {
  kit::log_open();
  const kit::Recording* recording = kit::find(handle);
  if (!recording) return -1;
  if (channels) *channels = recording->channels;
  if (bits_per_sample) *bits_per_sample = 16;
  if (sample_rate) *sample_rate = recording->sample_rate;
  if (is_float) *is_float = 0;
  return 0;
}

long long GetSoundFrameCount(int handle) {
  kit::log_open();
  const kit::Recording* recording = kit::find(handle);
  return recording ? recording->frame_count : -1;
}

const void* GetSoundSampleBuffer(int handle) {
  kit::log_open();
  const kit::Recording* recording = kit::find(handle);
  if (!recording) return nullptr;
  kit::large_page_view_expect_reading(recording->map_base);
  return recording->frames;
}
