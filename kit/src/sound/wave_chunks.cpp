/*
 * Reads the chunk headers of a RIFF or RF64 WAVE file with pread, from offset 12 up to the data
 * chunk. Along the way it collects the fmt fields and, for RF64, the 64-bit data size from a
 * leading ds64 chunk. At the data chunk, find_size_from_end compares the declared size with what
 * the file holds. For the unfinished sizes that streaming writers leave, it takes the size from
 * the end of the file instead. Each early stop sets problem and returns what was gathered so far.
 */
#include "wave_chunks.h"

#include <unistd.h>

#include <cstring>
#include <string>

namespace kit {
namespace {

// RIFF stores integers little-endian, and these build them byte by byte whatever the machine's
// byte order.
std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint64_t le64(const unsigned char* p) {
  return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

bool read_at(int fd, std::uint64_t offset, unsigned char* out, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t got = pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

constexpr std::uint64_t FOUR_GIB = std::uint64_t{1} << 32;

// Writers that stream a RIFF file leave its data size unfinished: 0 when the
// header was never rewritten, 0xFFFFFFFF by convention, or the true size
// modulo 2^32 past 4 GiB. The samples then run to the end of the file.
void find_size_from_end(WaveLayout& w) {
  // RF64 sizes come from ds64 and are left alone; a zero block_align or a data offset past the end
  // leaves nothing to measure.
  if (w.rf64 || w.block_align == 0 || w.file_size < w.data_offset) return;
  const std::uint64_t rest = w.file_size - w.data_offset;
  const std::uint64_t declared = w.data_bytes;
  // A declared size that covers the whole rest or more stays as declared, unless it is the
  // 0xFFFFFFFF marker.
  if (rest <= declared && declared != 0xFFFFFFFFu) return;
  if (declared == 0) {
    w.size_note = "the data chunk declares 0 bytes (a header its writer never completed)";
  } else if (declared == 0xFFFFFFFFu) {
    w.size_note = "the data chunk declares 0xFFFFFFFF bytes (the size of a stream)";
  } else if ((rest - declared) % FOUR_GIB == 0) {
    w.size_note = "the file is " + std::to_string((rest - declared) / FOUR_GIB) +
                  " x 4 GiB longer than the data chunk declares (its 32-bit sizes wrapped)";
  } else {
    // A declared size short of the rest by any other amount is kept as declared.
    return;
  }
  w.size_from_end = true;
  // Rounds down to whole frames: rest 1003 with block_align 4 gives 1000 bytes, and 3 are left
  // out.
  w.data_bytes = rest / w.block_align * w.block_align;
  w.size_note += ": the data runs to the end of the file, " + std::to_string(w.data_bytes) + " bytes";
  if (rest != w.data_bytes)
    w.size_note += " (the last " + std::to_string(rest - w.data_bytes) + " bytes, less than a frame, left out)";
}

// Real files have a handful of chunks before the samples; a long run of
// tiny chunks is garbage, and libsndfile is left to judge it.
constexpr int MAX_CHUNKS = 1024;

}  // namespace

WaveLayout walk_wave_chunks(int fd, std::uint64_t file_size) {
  WaveLayout w;
  w.file_size = file_size;
  unsigned char header[12];
  if (!read_at(fd, 0, header, sizeof header)) {
    w.problem = "the header is cut short";
    return w;
  }
  w.rf64 = std::memcmp(header, "RF64", 4) == 0;
  std::uint64_t ds64_data_bytes = 0;
  bool have_ds64 = false;
  std::uint64_t offset = 12;
  for (int chunk = 0; chunk < MAX_CHUNKS; ++chunk) {
    unsigned char head[8];
    // offset is compared first so the subtraction cannot wrap when a chunk size points past the
    // end.
    if (offset > file_size || file_size - offset < 8 || !read_at(fd, offset, head, 8)) {
      w.problem = "no data chunk";
      return w;
    }
    std::uint64_t size = le32(head + 4);
    const std::uint64_t body = offset + 8;
    // ds64 counts only as the first chunk of an RF64 file; its data size is the 64-bit value at
    // byte 8 of its body.
    if (std::memcmp(head, "ds64", 4) == 0 && w.rf64 && chunk == 0) {
      unsigned char ds64[24];
      if (size < 24 || !read_at(fd, body, ds64, sizeof ds64)) {
        w.problem = "the ds64 chunk is cut short";
        return w;
      }
      ds64_data_bytes = le64(ds64 + 8);
      have_ds64 = true;
    } else if (std::memcmp(head, "fmt ", 4) == 0) {
      unsigned char fmt[40];
      // Only 16 bytes are read from a short fmt chunk; the extensible fields need the 40-byte
      // form.
      if (size < 16 || !read_at(fd, body, fmt, size < 40 ? 16 : 40)) {
        w.problem = "the fmt chunk is cut short";
        return w;
      }
      w.have_fmt = true;
      w.format_tag = le16(fmt);
      w.channels = le16(fmt + 2);
      w.sample_rate = le32(fmt + 4);
      w.block_align = le16(fmt + 12);
      w.bits_per_sample = le16(fmt + 14);
      if (w.format_tag == WAVE_FORMAT_EXTENSIBLE && size >= 40) {
        static const unsigned char PCM_GUID[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
        w.valid_bits = le16(fmt + 18);
        w.pcm_subformat = std::memcmp(fmt + 24, PCM_GUID, 16) == 0;
      }
    } else if (std::memcmp(head, "data", 4) == 0) {
      // In RF64 a 32-bit data size of 0xFFFFFFFF defers to the ds64 value.
      if (w.rf64 && size == 0xFFFFFFFFu) {
        if (!have_ds64) {
          w.problem = "the RF64 file has no ds64 chunk";
          return w;
        }
        size = ds64_data_bytes;
      }
      if (!w.have_fmt) {
        w.problem = "the data chunk comes before the fmt chunk";
        return w;
      }
      w.have_data = true;
      w.data_offset = body;
      w.data_bytes = size;
      // The walk stops at the data chunk, and no chunk after it is read.
      find_size_from_end(w);
      return w;
    }
    // RIFF pads chunks to even sizes. libsndfile reads RF64 chunks unpadded,
    // and the walk must find the data where the decoder finds it.
    offset = body + size + (w.rf64 ? 0 : (size & 1));
  }
  w.problem = "too many chunks before the data";
  return w;
}

}  // namespace kit
