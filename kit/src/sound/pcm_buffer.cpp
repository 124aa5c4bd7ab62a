#include "pcm_buffer.h"

#include <cstdlib>

#include "sound_table.h"

namespace kit {

PcmBuffer::PcmBuffer(int channels) : channels_(channels) {}

PcmBuffer::~PcmBuffer() { std::free(data_); }

std::int16_t* PcmBuffer::room_for(std::size_t& frames) {
  if (status_ != Status::ok) return nullptr;
  const SoundLimits& limits = sound_limits();
  const std::size_t frame_bytes = static_cast<std::size_t>(channels_) * sizeof(std::int16_t);
  // One frame past the limit is enough to tell that a recording is too long.
  const std::size_t frame_cap = static_cast<std::size_t>(limits.max_frames) + 1;
  if (frames > frame_cap - frames_) frames = frame_cap - frames_;
  if (frames_ + frames > capacity_) {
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
  frames_ += frames;
  if (frames_ > static_cast<std::size_t>(sound_limits().max_frames)) {
    status_ = Status::too_long;
    return false;
  }
  return true;
}

std::int16_t* PcmBuffer::release() {
  if (frames_ == 0) {
    std::free(data_);
    data_ = nullptr;
  } else if (frames_ < capacity_) {
    void* shrunk = std::realloc(data_, frames_ * static_cast<std::size_t>(channels_) * sizeof(std::int16_t));
    if (shrunk) data_ = static_cast<std::int16_t*>(shrunk);
  }
  std::int16_t* out = data_;
  data_ = nullptr;
  frames_ = capacity_ = 0;
  return out;
}

}  // namespace kit
