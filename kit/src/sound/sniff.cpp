/*
 * Classifies a file by fixed signatures in its first bytes and formats those bytes for messages.
 * Each test checks the length before comparing, so a head shorter than a signature simply fails
 * that test.
 */
#include "sniff.h"

#include <cstdio>
#include <cstring>

namespace kit {
namespace {

bool starts_with(const unsigned char* bytes, std::size_t length, const char* magic,
                 std::size_t offset = 0) {
  std::size_t n = std::strlen(magic);
  return length >= offset + n && std::memcmp(bytes + offset, magic, n) == 0;
}

// The first packet of an Ogg stream starts right after the first page's
// segment table: 27 header bytes plus one byte per segment.
bool first_ogg_packet_is(const unsigned char* head, std::size_t length, const char* magic,
                         std::size_t magic_length) {
  if (!starts_with(head, length, "OggS") || length < 27) return false;
  // head[26] is the page's segment count: with one segment, the packet starts at byte 28.
  std::size_t packet = 27 + static_cast<std::size_t>(head[26]);
  return length >= packet + magic_length && std::memcmp(head + packet, magic, magic_length) == 0;
}

}  // namespace

SoundKind sniff_sound_kind(const unsigned char* head, std::size_t length) {
  // WAVE needs both RIFF or RF64 at byte 0 and WAVE at byte 8. The Ogg tests then run from the
  // specific codecs to any Ogg stream.
  if ((starts_with(head, length, "RIFF") || starts_with(head, length, "RF64")) &&
      starts_with(head, length, "WAVE", 8))
    return SoundKind::wave;
  if (first_ogg_packet_is(head, length, "\x01vorbis", 7)) return SoundKind::ogg_vorbis;
  if (first_ogg_packet_is(head, length, "OpusHead", 8)) return SoundKind::ogg_opus;
  if (starts_with(head, length, "OggS")) return SoundKind::ogg_other;
  return SoundKind::other;
}

std::string printable_text(const unsigned char* bytes, std::size_t length) {
  std::string out = "\"";
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = bytes[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      // Room for a backslash, an x, two hex digits and the terminator.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
  return out + "\"";
}

std::string describe_first_bytes(const unsigned char* head, std::size_t length) {
  if (sniff_sound_kind(head, length) == SoundKind::ogg_other)
    return "an Ogg stream whose first packet is neither Vorbis nor Opus";
  const std::size_t shown = length < 16 ? length : 16;
  std::size_t text = 0;
  // Text bytes are counted over the whole head, not just the 16 shown. The text remark needs at
  // least 4 bytes, all printable or tab, CR or LF.
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = head[i];
    if ((c >= 0x20 && c < 0x7f) || c == '\n' || c == '\r' || c == '\t') ++text;
  }
  std::string out = "it starts with " + printable_text(head, shown);
  if (shown < length) out += "...";
  if (length >= 4 && text == length) out += ", which looks like text";
  return out;
}

}  // namespace kit
