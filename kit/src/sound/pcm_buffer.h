// A buffer of interleaved 16-bit frames that grows as a decoder delivers
// them. Header sizes are never trusted for the allocation: a damaged header
// can promise terabytes, so the buffer only ever holds about twice what has
// really arrived. Past sound_limits().spill_bytes the frames move to a
// temporary file (spill_file.h) and only one chunk stays in memory; when no
// such file can be made they stay in memory, and the note says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

class SpillFile;
struct Recording;

class PcmBuffer {
 public:
  enum class Status { ok, too_long, out_of_memory, write_failed };

  explicit PcmBuffer(int channels);
  ~PcmBuffer();
  PcmBuffer(const PcmBuffer&) = delete;
  PcmBuffer& operator=(const PcmBuffer&) = delete;

  // Room for up to `frames` more frames after the ones delivered so far;
  // `frames` is lowered to the room given near the frame limit. Null when the
  // limits, the allocator or the temporary file refuse (status() says which).
  std::int16_t* room_for(std::size_t& frames);
  // Declares that `frames` frames were written into the room; false (with
  // status too_long or write_failed) when they cannot be kept.
  [[nodiscard]] bool commit(std::size_t frames);

  std::size_t frames() const { return frames_; }
  int channels() const { return channels_; }
  Status status() const { return status_; }
  // Why a write to the temporary file failed.
  const std::string& write_error() const { return write_error_; }

  // Hands the frames over to the recording: owned memory (null for 0
  // frames) or a mapping of the temporary file. False with the cause when
  // the file cannot be mapped.
  [[nodiscard]] bool hand_over(Recording& recording, std::string& cause);
  // Where the frames are kept, for the log: empty when in memory because
  // they are few.
  const std::string& storage_note() const { return storage_note_; }

 private:
  bool spill();

  std::int16_t* data_ = nullptr;
  std::size_t frames_ = 0;
  std::size_t capacity_ = 0;  // in frames
  int channels_;
  Status status_ = Status::ok;
  bool spill_tried_ = false;
  std::unique_ptr<SpillFile> file_;
  std::vector<std::int16_t> staging_;  // the room while spilling
  std::string storage_note_;
  std::string write_error_;
};

}  // namespace kit
