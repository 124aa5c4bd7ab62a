// Telling the recording's kind from its first bytes, never from its name.
#pragma once

#include <cstddef>
#include <string>

namespace kit {

enum class SoundKind {
  wave,        // "RIFF"...."WAVE" or "RF64"...."WAVE"
  ogg_vorbis,  // Ogg whose first packet is a Vorbis identification header
  ogg_opus,    // Ogg whose first packet is "OpusHead"
  ogg_other,   // any other Ogg stream: not decoded (libsndfile leaks on some)
  other,       // left to libsndfile, which knows its own formats by content
};

// How many leading bytes sniff_sound_kind looks at, at most.
constexpr std::size_t SNIFF_BYTES = 512;

SoundKind sniff_sound_kind(const unsigned char* head, std::size_t length);

// The bytes as a quoted, printable text: ASCII shown as it is, anything else
// (and quotes and backslashes) as escapes, so that a log line stays one line.
std::string printable_text(const unsigned char* bytes, std::size_t length);

// What the start of a file looks like, for "not a recording" messages.
std::string describe_first_bytes(const unsigned char* head, std::size_t length);

}  // namespace kit
