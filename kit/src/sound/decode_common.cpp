/*
 * Holds what the decoders share: a stop flag that decode loops poll, the checks and wording of
 * causes and notes, and take_frames, which ends a one-pass decode by handing a buffer's frames to
 * the recording and noting where they are stored.
 */
#include <atomic>
#include <string>

#include "decode_stop.h"
#include "decoders.h"
#include "large_page_view.h"
#include "pcm_buffer.h"

namespace kit {

namespace {
// Relaxed loads and stores: no other data is published through the flag, so a loop may simply see
// a request a little later.
std::atomic<bool> stop_requested{false};
}  // namespace

bool decode_stop_requested() { return stop_requested.load(std::memory_order_relaxed); }
void request_decode_stop() { stop_requested.store(true, std::memory_order_relaxed); }
void clear_decode_stop() { stop_requested.store(false, std::memory_order_relaxed); }

// Channels are checked before the rate, so a file wrong in both reports only its channels.
bool check_channels_and_rate(long long channels, long long sample_rate, std::string& cause) {
  if (channels < 1) {
    cause = "it has no channels";
    return false;
  }
  if (sample_rate < 1) {
    cause = "its sample rate is " + std::to_string(sample_rate) + " Hz";
    return false;
  }
  if (sample_rate > MAX_SAMPLE_RATE) {
    cause = "its sample rate of " + std::to_string(sample_rate) + " Hz is absurd";
    return false;
  }
  return true;
}

// About 262144 samples per chunk whatever the channel count: 2 channels give 131072 frames. More
// than 262144 channels would give 0, hence the floor of 1.
std::size_t read_chunk_frames(int channels) {
  std::size_t frames = 262144 / static_cast<std::size_t>(channels);
  return frames ? frames : 1;
}

// Any status other than too_long and write_failed is reported as out of memory.
std::string buffer_failure(const PcmBuffer& buffer) {
  if (buffer.status() == PcmBuffer::Status::too_long)
    return "it is too long: more than " + std::to_string(sound_limits().max_frames) + " frames";
  if (buffer.status() == PcmBuffer::Status::write_failed)
    return buffer.write_error() + " after " + std::to_string(buffer.frames()) + " frames";
  return "out of memory after " + std::to_string(buffer.frames()) + " frames of " +
         std::to_string(buffer.channels()) + " channels";
}

// Joins notes with "; " and skips empty ones: "a" then "b" gives "a; b".
void add_note(std::string& notes, const std::string& note) {
  if (note.empty()) return;
  notes = notes.empty() ? note : notes + "; " + note;
}

// The rate is set before hand_over, and the storage note is added even when the hand-over fails.
bool take_frames(PcmBuffer& buffer, int sample_rate, Decoded& out, std::string& cause) {
  out.recording.sample_rate = sample_rate;
  const bool handed_over = buffer.hand_over(out.recording, cause);
  add_note(out.notes, buffer.storage_note() + large_page_view_note(out.recording.map_base));
  return handed_over;
}

}  // namespace kit
