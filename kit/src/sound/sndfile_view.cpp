/*
 * Serves libsndfile's virtual I/O from a SndfileView. Each callback recovers the view from its
 * user pointer and moves only the view's own position, reading with pread so the descriptor's
 * offset is untouched. sndfile_view trims a WAVE file after its first data chunk and sets up
 * header patches, which view_read lays over the bytes it returns.
 */
#include "sndfile_view.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace kit {
namespace {

SndfileView& view_of(void* user) { return *static_cast<SndfileView*>(user); }

sf_count_t view_length(void* user) { return static_cast<sf_count_t>(view_of(user).length); }

sf_count_t view_seek(sf_count_t offset, int whence, void* user) {
  SndfileView& v = view_of(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<sf_count_t>(v.position);
  if (whence == SEEK_END) base = static_cast<sf_count_t>(v.length);
  const sf_count_t to = base + offset;
  // A seek before byte 0 fails and leaves the position alone. A position past the end is allowed,
  // and reads there return 0.
  if (to < 0) return -1;
  v.position = static_cast<std::uint64_t>(to);
  return to;
}

sf_count_t view_tell(void* user) { return static_cast<sf_count_t>(view_of(user).position); }

sf_count_t view_read(void* out, sf_count_t count, void* user) {
  SndfileView& v = view_of(user);
  if (count <= 0 || v.position >= v.length) return 0;
  const std::uint64_t want = std::min(static_cast<std::uint64_t>(count), v.length - v.position);
  auto* bytes = static_cast<unsigned char*>(out);
  std::uint64_t done = 0;
  while (done < want) {
    // A short read or an error ends the loop, and whatever arrived is returned as a short read.
    const ssize_t got = pread(v.fd, bytes + done, want - done, static_cast<off_t>(v.position + done));
    if (got <= 0) break;
    done += static_cast<std::uint64_t>(got);
  }
  for (int i = 0; i < v.patch_count; ++i) {
    const SndfileView::Patch& p = v.patches[i];
    // The field is laid out little-endian, as RIFF fields are. Only patch bytes inside this read
    // are replaced: a 4-byte read from position 2 replaces bytes 4 and 5 of a patch at offset 4,
    // at output indices 2 and 3.
    unsigned char field[4] = {static_cast<unsigned char>(p.value), static_cast<unsigned char>(p.value >> 8),
                              static_cast<unsigned char>(p.value >> 16),
                              static_cast<unsigned char>(p.value >> 24)};
    for (std::uint64_t k = 0; k < 4; ++k) {
      const std::uint64_t at = p.offset + k;
      if (at >= v.position && at < v.position + done) bytes[at - v.position] = field[k];
    }
  }
  v.position += done;
  v.furthest = std::max(v.furthest, v.position);
  return static_cast<sf_count_t>(done);
}

// Writes are refused, so libsndfile can only read through a view.
sf_count_t view_write(const void*, sf_count_t, void*) { return 0; }

}  // namespace

SndfileView sndfile_view(const SoundFile& file) {
  SndfileView view;
  view.fd = file.fd;
  view.length = file.size;
  const WaveLayout* w = file.wave;
  if (!w || !w->have_data || data_truncated(*w)) return view;
  std::uint64_t end = w->data_offset + w->data_bytes;
  // Example: data at 44 holding 1001 bytes ends at 1045. The pad byte moves the end to 1046 when
  // the file holds it.
  if (!w->rf64 && (w->data_bytes & 1) && end < file.size) ++end;  // RIFF's pad byte
  view.length = end;
  if (w->size_from_end && !w->rf64 && w->data_bytes <= 0xFFFFFFFFu && end - 8 <= 0xFFFFFFFFu) {
    // With that end, the RIFF size at offset 4 reads as 1038 and the data size at 40 reads as
    // 1001. Both values must fit 32 bits, and RF64 files get no patches.
    view.patches[0] = {4, static_cast<std::uint32_t>(end - 8)};
    view.patches[1] = {w->data_offset - 4, static_cast<std::uint32_t>(w->data_bytes)};
    view.patch_count = 2;
  }
  return view;
}

std::uint64_t read_view(SndfileView& view, void* out, std::uint64_t count) {
  const sf_count_t got = view_read(out, static_cast<sf_count_t>(count), &view);
  return got > 0 ? static_cast<std::uint64_t>(got) : 0;
}

long long seek_view(SndfileView& view, long long offset, int whence) {
  return view_seek(offset, whence, &view);
}

SNDFILE* open_sndfile(SndfileView& view, SF_INFO& info) {
  // One static table serves every view, since the view itself travels as the user pointer.
  static SF_VIRTUAL_IO io = {view_length, view_seek, view_read, view_write, view_tell};
  view.position = 0;
  info = SF_INFO{};
  return sf_open_virtual(&io, SFM_READ, &info, &view);
}

}  // namespace kit
