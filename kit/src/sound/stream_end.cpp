/*
 * Detects a compressed file cut short by reading its framing directly with pread, without
 * decoding. For Ogg it reads up to one largest page from the end of the file and checks the last
 * page header found there. For MPEG audio it skips a leading ID3v2 tag and a trailing ID3v1 tag
 * and walks the frames one by one with mpeg_frame_length. Each check answers false, not cut, when
 * it meets something it cannot judge.
 */
#include "stream_end.h"

#include <unistd.h>

#include <cstring>
#include <vector>

namespace kit {
namespace {

bool read_at(int fd, std::uint64_t offset, unsigned char* out, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
    // A read error and end of file before length bytes both fail.
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// The largest Ogg page: 27 header bytes, 255 lacing values of 255 bytes.
constexpr std::size_t MAX_OGG_PAGE = 27 + 255 + 255 * 255;

// Length of the MPEG audio frame whose header is `h`; 0 when it is none.
std::uint64_t mpeg_frame_length(const unsigned char* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  const int version = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  const int layer = (h[1] >> 1) & 3;    // 3 layer I, 2 layer II, 1 layer III
  const int bitrate_index = h[2] >> 4;
  const int rate_index = (h[2] >> 2) & 3;
  const int padding = (h[2] >> 1) & 1;
  // The reserved version, reserved layer, free and invalid bitrate indexes and reserved rate index
  // give no frame length, so the header counts as none.
  if (version == 1 || layer == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3)
    return 0;
  static const int KBPS[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 II, III
  };
  static const int RATES[3] = {44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
  const std::uint64_t bits_per_second = static_cast<std::uint64_t>(KBPS[table][bitrate_index]) * 1000;
  // MPEG-2 halves the first row's rate and MPEG-2.5 quarters it: index 1 gives 48000 >> 1 = 24000
  // Hz for MPEG-2.
  const std::uint64_t rate = static_cast<std::uint64_t>(RATES[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2));
  if (layer == 3) return (12 * bits_per_second / rate + static_cast<std::uint64_t>(padding)) * 4;
  const std::uint64_t factor = (layer == 1 && !mpeg1) ? 72 : 144;
  // MPEG-1 layer III at 128000 bits per second and 44100 Hz gives 144 * 128000 / 44100 = 417
  // bytes, 418 with padding; MPEG-2 and 2.5 layer III use 72.
  return factor * bits_per_second / rate + static_cast<std::uint64_t>(padding);
}

}  // namespace

bool ogg_ends_early(int fd, std::uint64_t size, std::string& how) {
  const std::size_t length = size < MAX_OGG_PAGE ? static_cast<std::size_t>(size) : MAX_OGG_PAGE;
  std::vector<unsigned char> tail(length);
  if (length < 27 || !read_at(fd, size - length, tail.data(), length)) return false;
  // The last page header whose page fits what the file holds, or overruns it.
  for (std::size_t p = length - 27 + 1; p-- > 0;) {
    if (std::memcmp(&tail[p], "OggS", 4) != 0 || tail[p + 4] != 0) continue;
    // Byte 26 is the segment count and the lacing values follow the 27-byte header; the page ends
    // after their sum.
    const std::size_t segments = tail[p + 26];
    std::size_t end = p + 27 + segments;
    if (end > length) {
      how = "its last Ogg page is cut short";
      return true;
    }
    for (std::size_t i = 0; i < segments; ++i) end += tail[p + 27 + i];
    if (end > length) {
      how = "its last Ogg page is cut short";
      return true;
    }
    if (end < length) return false;  // something after the stream: not ours to judge
    // Flag 0x04 marks the page that ends the stream.
    if (tail[p + 5] & 0x04) return false;
    how = "its last Ogg page does not end the stream";
    return true;
  }
  return false;
}

bool looks_like_mpeg_audio(const unsigned char* head, std::size_t length) {
  if (length >= 3 && std::memcmp(head, "ID3", 3) == 0) return true;
  return length >= 4 && mpeg_frame_length(head) != 0;
}

bool mpeg_ends_early(int fd, std::uint64_t size, std::string& how) {
  unsigned char h[10];
  std::uint64_t offset = 0;
  if (size >= 10 && read_at(fd, 0, h, 10) && std::memcmp(h, "ID3", 3) == 0) {
    const std::uint64_t tag = (std::uint64_t{h[6]} & 0x7F) << 21 | (std::uint64_t{h[7]} & 0x7F) << 14 |
                              (std::uint64_t{h[8]} & 0x7F) << 7 | (std::uint64_t{h[9]} & 0x7F);
    // The ID3v2 size is four 7-bit bytes: 0, 0, 2, 1 give 2 << 7 | 1 = 257, so audio starts at 10
    // + 257 = 267, plus 10 when the footer flag is set.
    offset = 10 + tag + ((h[5] & 0x10) ? 10 : 0);
  }
  std::uint64_t end = size;
  // An ID3v1 tag is the last 128 bytes and starts with TAG; it is left out of the audio.
  if (size >= 128 && read_at(fd, size - 128, h, 3) && std::memcmp(h, "TAG", 3) == 0) end -= 128;
  for (long long frames = 0; offset < end; ++frames) {
    if (end - offset < 4) {
      how = "its last MPEG frame is cut short";
      // Fewer than 4 bytes left counts as a cut frame only after at least one whole frame was
      // walked.
      return frames > 0;
    }
    if (!read_at(fd, offset, h, 4)) return false;
    const std::uint64_t length = mpeg_frame_length(h);
    if (length == 0) return false;  // another tag, or damage: libmpg123 judges that
    if (length > end - offset) {
      how = "its last MPEG frame is cut short";
      return true;
    }
    offset += length;
  }
  return false;
}

}  // namespace kit
