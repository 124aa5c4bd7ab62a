// A buffer of interleaved 16-bit frames that grows as a decoder delivers
// them. Header sizes are never trusted for the allocation: a damaged header
// can promise terabytes, so the buffer only ever holds about twice what has
// really arrived.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

class PcmBuffer {
 public:
  enum class Status { ok, too_long, out_of_memory };

  explicit PcmBuffer(int channels);
  ~PcmBuffer();
  PcmBuffer(const PcmBuffer&) = delete;
  PcmBuffer& operator=(const PcmBuffer&) = delete;

  // Room for up to `frames` more frames after the ones delivered so far;
  // `frames` is lowered to the room given near the frame limit. Null when the
  // limits or the allocator refuse (status() says which).
  std::int16_t* room_for(std::size_t& frames);
  // Declares that `frames` frames were written into the room; false (with
  // status too_long) when the total would pass the frame limit.
  [[nodiscard]] bool commit(std::size_t frames);

  std::size_t frames() const { return frames_; }
  int channels() const { return channels_; }
  Status status() const { return status_; }

  // Hands the frames over (shrunk to their size; null for 0 frames).
  std::int16_t* release();

 private:
  std::int16_t* data_ = nullptr;
  std::size_t frames_ = 0;
  std::size_t capacity_ = 0;  // in frames
  int channels_;
  Status status_ = Status::ok;
};

}  // namespace kit
