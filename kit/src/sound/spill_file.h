// Decoded frames of a long recording kept in an unlinked temporary file under
// $TMPDIR (default /tmp) and mapped read-only once complete: the page cache
// holds them, not the process's anonymous memory, and the system may write
// them out and drop them under pressure. The file has no name, so it goes
// with the process whatever way the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kit {

struct Recording;

class SpillFile {
 public:
  SpillFile() = default;
  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // Makes the file; false with the reason (the folder is named in it).
  [[nodiscard]] bool create(std::string& why);
  bool is_open() const { return fd_ >= 0; }
  // The folder the file lives in.
  const std::string& folder() const { return folder_; }

  // Writes `length` bytes at `offset`; safe from several threads at once.
  [[nodiscard]] bool write(const void* bytes, std::size_t length, std::uint64_t offset, std::string& why);
  // Bytes at `offset` back into `out`; false on a short read.
  [[nodiscard]] bool read(void* out, std::size_t length, std::uint64_t offset) const;

  // Maps the first `frames` frames read-only as the recording's frames and
  // closes the file (the mapping keeps it alive).
  [[nodiscard]] bool map_into(long long frames, int channels, Recording& recording, std::string& why);

  // Where the log says the frames went.
  std::string where() const { return "frames kept in an unlinked temporary file in " + folder_; }

 private:
  friend bool map_one_after_another(SpillFile*, const std::uint64_t*, std::size_t, int, Recording&,
                                    std::string&);
  friend void release_spill_files(SpillFile*, std::size_t);
  int fd_ = -1;
  std::string folder_;
};

// Maps `files` one after the other as one read-only region, file k giving
// its first lengths[k] bytes (each but the last a multiple of the page size),
// as the recording's frames; closes the files. From
// sound_limits().large_page_bytes on the region is a large-page view
// (large_page_view.h), as for a long WAVE file.
[[nodiscard]] bool map_one_after_another(SpillFile* files, const std::uint64_t* lengths, std::size_t count,
                                         int channels, Recording& recording, std::string& why);

// Closes the files that are still open; from sound_limits().child_release_bytes
// written, a child process frees them (child_release.h).
void release_spill_files(SpillFile* files, std::size_t count);

// The folder for temporary files: $TMPDIR when set, else /tmp.
std::string temporary_folder();

}  // namespace kit
