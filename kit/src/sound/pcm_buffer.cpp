/*
 * Grows one allocated block of interleaved frames, or streams them into a SpillFile once they pass
 * the spill size. Callers alternate room_for and commit for each chunk. room_for decides whether
 * to spill and where the chunk goes, the block or staging_. commit writes staging_ to the file
 * while spilling and enforces the frame limit, and hand_over passes the block or the file's
 * mapping to a Recording. A failure sets status_, after which room_for returns null.
 */
#include "pcm_buffer.h"

#include <cstdlib>

#include "sound_table.h"
#include "spill_file.h"

namespace kit {

PcmBuffer::PcmBuffer(int channels) : channels_(channels) {}

PcmBuffer::~PcmBuffer() { std::free(data_); }

bool PcmBuffer::spill() {
  // Set first, so a failed attempt is not repeated on later chunks.
  spill_tried_ = true;
  auto file = std::make_unique<SpillFile>();
  std::string why;
  // The frames so far go to the file's start; each later chunk lands at frames_ times the frame
  // size.
  const std::size_t bytes = frames_ * static_cast<std::size_t>(channels_) * sizeof(std::int16_t);
  if (!file->create(why) || !file->write(data_, bytes, 0, why)) {
    storage_note_ = "frames kept in memory: " + why;
    return false;
  }
  std::free(data_);
  data_ = nullptr;
  capacity_ = 0;
  storage_note_ = file->where();
  file_ = std::move(file);
  return true;
}

std::int16_t* PcmBuffer::room_for(std::size_t& frames) {
  if (status_ != Status::ok) return nullptr;
  const SoundLimits& limits = sound_limits();
  const std::size_t frame_bytes = static_cast<std::size_t>(channels_) * sizeof(std::int16_t);
  // One frame past the limit is enough to tell that a recording is too long.
  const std::size_t frame_cap = static_cast<std::size_t>(limits.max_frames) + 1;
  // Example: max_frames 1000, 995 frames held, 4096 asked. frame_cap is 1001, so the room shrinks
  // to 6. While the status is ok, frames_ is at most max_frames, so the room is at least one
  // frame.
  if (frames > frame_cap - frames_) frames = frame_cap - frames_;
  if (!file_ && !spill_tried_ && (frames_ + frames) * frame_bytes > limits.spill_bytes) spill();
  if (file_) {
    staging_.resize(frames * static_cast<std::size_t>(channels_));
    return staging_.data();
  }
  if (frames_ + frames > capacity_) {
    // Example: capacity 65536, 65000 frames held, 4096 asked gives wanted 131072. That is then
    // capped by frame_cap and by max_bytes, and a cap below what is needed means out_of_memory.
    std::size_t wanted = capacity_ < 65536 ? 65536 : capacity_ * 2;
    if (wanted < frames_ + frames) wanted = frames_ + frames;
    if (wanted > frame_cap) wanted = frame_cap;
    if (wanted > limits.max_bytes / frame_bytes) wanted = limits.max_bytes / frame_bytes;
    if (wanted < frames_ + frames) {
      status_ = Status::out_of_memory;
      return nullptr;
    }
    void* grown = std::realloc(data_, wanted * frame_bytes);
    if (!grown) {
      status_ = Status::out_of_memory;
      return nullptr;
    }
    data_ = static_cast<std::int16_t*>(grown);
    capacity_ = wanted;
  }
  return data_ + frames_ * static_cast<std::size_t>(channels_);
}

bool PcmBuffer::commit(std::size_t frames) {
  if (file_) {
    const std::size_t frame_bytes = static_cast<std::size_t>(channels_) * sizeof(std::int16_t);
    if (!file_->write(staging_.data(), frames * frame_bytes, frames_ * frame_bytes, write_error_)) {
      status_ = Status::write_failed;
      return false;
    }
  }
  frames_ += frames;
  // The one extra frame that room_for allows past the limit is what trips this.
  if (frames_ > static_cast<std::size_t>(sound_limits().max_frames)) {
    status_ = Status::too_long;
    return false;
  }
  return true;
}

bool PcmBuffer::hand_over(Recording& recording, std::string& cause) {
  recording.channels = channels_;
  recording.frame_count = static_cast<long long>(frames_);
  if (file_) {
    if (!file_->map_into(static_cast<long long>(frames_), channels_, recording, cause)) return false;
    file_.reset();
    std::vector<std::int16_t>().swap(staging_);
  } else {
    if (frames_ == 0) {
      std::free(data_);
      data_ = nullptr;
    } else if (frames_ < capacity_) {
      void* shrunk = std::realloc(data_, frames_ * static_cast<std::size_t>(channels_) * sizeof(std::int16_t));
      // When the shrink fails, the larger block is kept, and it still holds every frame.
      if (shrunk) data_ = static_cast<std::int16_t*>(shrunk);
    }
    recording.owned = data_;
    recording.frames = data_;
    // The recording owns the block from here, so the destructor frees nothing.
    data_ = nullptr;
  }
  frames_ = capacity_ = 0;
  return true;
}

}  // namespace kit
