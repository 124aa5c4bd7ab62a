// libsndfile reading a file through a view of its own: reads with pread at
// the view's own position, so that libsndfile never moves, shares or closes
// the caller's descriptor (libsndfile 1.2.0 closes a descriptor it rejects,
// and the caller would close it a second time), and sees only the bytes the
// view lets it see. Each view is independent: several may read one file at
// once.
#pragma once

#include <sndfile.h>

#include <cstdint>

#include "decoders.h"

namespace kit {

struct SndfileView {
  int fd = -1;                 // not owned
  std::uint64_t length = 0;    // bytes libsndfile sees, from the file's start
  std::uint64_t position = 0;  // where libsndfile reads next
  std::uint64_t furthest = 0;  // the end of the furthest read so far
  // Up to two 32-bit header fields read as other values: the sizes of a
  // WAVE header that its writer never completed.
  struct Patch {
    std::uint64_t offset = 0;
    std::uint32_t value = 0;
  };
  Patch patches[2];
  int patch_count = 0;
};

// A view of the whole file. For a WAVE file it ends with its first data
// chunk (a second data chunk makes libsndfile reject the file), and a data
// size that the chunk walk found from the end of the file is patched in.
SndfileView sndfile_view(const SoundFile& file);

// Plain reads and seeks of a view, for the Ogg decoders' own callbacks:
// the bytes read, and the new position or -1.
std::uint64_t read_view(SndfileView& view, void* out, std::uint64_t count);
long long seek_view(SndfileView& view, long long offset, int whence);

// Opens the view for reading; the view must outlive the SNDFILE. Null when
// libsndfile rejects it (sf_error(nullptr) says why).
SNDFILE* open_sndfile(SndfileView& view, SF_INFO& info);

}  // namespace kit
