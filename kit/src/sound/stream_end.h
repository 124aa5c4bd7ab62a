// A compressed recording whose file was cut decodes without complaint: the
// decoders stop at the last whole packet. The stream's own framing tells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kit {

// Ogg: the last page must be whole and end the stream. True, with what was
// found in `how`, when the file ends early.
bool ogg_ends_early(int fd, std::uint64_t size, std::string& how);

// Whether the first bytes look like MPEG audio (an ID3v2 tag or a frame
// header), the format libsndfile reads through libmpg123.
bool looks_like_mpeg_audio(const unsigned char* head, std::size_t length);

// MPEG audio: walking the frame headers from the first, the last frame must
// end where the audio ends (before an ID3v1 tag). True, with `how`, when the
// last frame is cut; false also when the walk meets data it does not know.
bool mpeg_ends_early(int fd, std::uint64_t size, std::string& how);

}  // namespace kit
