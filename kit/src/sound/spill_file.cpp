/*
 * Keeps decoded frames in unnamed temporary files and turns them into a recording's frames. create
 * opens the file, and write and read move bytes at explicit offsets with pwrite and pread, so no
 * shared file position is involved. Then map_into or map_one_after_another maps the finished files
 * read-only and closes their descriptors. A file still open when its SpillFile is destroyed, or
 * when passed to release_spill_files, is closed there, by a child process once enough bytes are on
 * disk.
 */
#include "spill_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "child_release.h"
#include "large_page_view.h"
#include "sound_table.h"

namespace kit {

std::string temporary_folder() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return dir && *dir ? dir : "/tmp";
}

SpillFile::~SpillFile() { release_spill_files(this, 1); }

void release_spill_files(SpillFile* files, std::size_t count) {
  std::uint64_t bytes = 0;
  for (std::size_t k = 0; k < count; ++k) {
    struct stat st;
    if (files[k].fd_ >= 0 && fstat(files[k].fd_, &st) == 0)
      bytes += static_cast<std::uint64_t>(st.st_blocks) * 512;
  }
  struct Files {
    SpillFile* list;
    std::size_t count;
  } them{files, count};
  const auto close_them = [](void* context) {
    const Files& f = *static_cast<Files*>(context);
    for (std::size_t k = 0; k < f.count; ++k) {
      if (f.list[k].fd_ >= 0) close(f.list[k].fd_);
      // Marking each descriptor closed makes a later destructor or second call skip it.
      f.list[k].fd_ = -1;
    }
  };
  if (bytes >= sound_limits().child_release_bytes)
    release_in_child(close_them, &them);
  else
    close_them(&them);
}

bool SpillFile::create(std::string& why) {
  folder_ = temporary_folder();
  // O_TMPFILE makes a file with no name in the folder; only these three errors lead to the
  // named-file path, any other is reported as it is.
  fd_ = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without O_TMPFILE: a named file, unlinked at once.
    std::string name = folder_ + "/spectrogram-XXXXXX";
    // mkostemp rewrites the X's in place, so it needs a writable, null-terminated copy of the
    // name.
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    fd_ = mkostemp(path.data(), O_CLOEXEC);
    if (fd_ >= 0) unlink(path.data());
  }
  if (fd_ < 0) {
    why = "no temporary file can be made in " + folder_ + " (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

bool SpillFile::write(const void* bytes, std::size_t length, std::uint64_t offset, std::string& why) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  while (length > 0) {
    const ssize_t done = pwrite(fd_, p, length, static_cast<off_t>(offset));
    // A write of 0 bytes makes no progress and is reported as a full disk instead of being
    // retried.
    if (done <= 0) {
      if (done < 0 && errno == EINTR) continue;
      why = "the temporary file in " + folder_ + " takes no more (" +
            std::strerror(done < 0 ? errno : ENOSPC) + ")";
      return false;
    }
    p += done;
    length -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

bool SpillFile::read(void* out, std::size_t length, std::uint64_t offset) const {
  auto* p = static_cast<unsigned char*>(out);
  while (length > 0) {
    const ssize_t done = pread(fd_, p, length, static_cast<off_t>(offset));
    if (done <= 0) {
      if (done < 0 && errno == EINTR) continue;
      // End of file comes back as 0 and counts as a short read.
      return false;
    }
    p += done;
    length -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

bool SpillFile::map_into(long long frames, int channels, Recording& recording, std::string& why) {
  // For 1000 frames of 2 channels this is 1000 * 2 * 2 = 4000 bytes.
  const std::uint64_t length =
      static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channels) * sizeof(std::int16_t);
  return map_one_after_another(this, &length, 1, channels, recording, why);
}

bool map_one_after_another(SpillFile* files, const std::uint64_t* lengths, std::size_t count,
                           int channels, Recording& recording, std::string& why) {
  std::size_t total = 0;
  // Lengths of 4096 and 1000 bytes at 2 channels give total 5096 and frame_count 5096 / 4 = 1274.
  for (std::size_t k = 0; k < count; ++k) total += static_cast<std::size_t>(lengths[k]);
  recording.channels = channels;
  recording.frame_count =
      static_cast<long long>(total / (static_cast<std::size_t>(channels) * sizeof(std::int16_t)));
  std::vector<int> fds;
  for (std::size_t k = 0; k < count; ++k) fds.push_back(files[k].fd_);
  LargePageView view;
  if (total >= sound_limits().large_page_bytes &&
      large_page_view_open_files(fds.data(), lengths, count, view)) {
    recording.map_base = view.region;
    recording.map_length = view.region_length;
    recording.frames = static_cast<const std::int16_t*>(view.data);
  } else if (total > 0) {
    // A reservation first, then each file in its place within it.
    void* base = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    std::size_t at = 0;
    for (std::size_t k = 0; base != MAP_FAILED && k < count; ++k) {
      if (lengths[k] == 0) continue;
      void* place = static_cast<unsigned char*>(base) + at;
      if (mmap(place, static_cast<std::size_t>(lengths[k]), PROT_READ, MAP_SHARED | MAP_FIXED,
               files[k].fd_, 0) == MAP_FAILED) {
        // errno is saved around munmap so the message below reports the failed file mapping.
        const int error = errno;
        munmap(base, total);
        base = MAP_FAILED;
        errno = error;
      }
      at += static_cast<std::size_t>(lengths[k]);
    }
    if (base == MAP_FAILED) {
      why = "the temporary file in " + files[0].folder_ + " cannot be mapped (" +
            std::strerror(errno) + ")";
      return false;
    }
    madvise(base, total, MADV_SEQUENTIAL);
    recording.map_base = base;
    recording.map_length = total;
    recording.frames = static_cast<const std::int16_t*>(base);
  }
  // With total 0 nothing is mapped and frames keeps what it held; sound_table_add puts its empty
  // buffer in place of a null pointer.
  recording.spilled = total > 0;
  for (std::size_t k = 0; k < count; ++k) {
    // The mappings keep the files alive, so the descriptors are no longer needed; on the failure
    // return above they stay open for the caller to release.
    close(files[k].fd_);
    files[k].fd_ = -1;
  }
  return true;
}

}  // namespace kit
