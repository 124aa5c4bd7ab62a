// The read loop that vorbisfile and opusfile share: fill the buffer chunk by
// chunk, skip gaps, stop at the first chained stream whose format differs.
#pragma once

#include <string>
#include <utility>

#include "decode_stop.h"
#include "decoders.h"
#include "pcm_buffer.h"

namespace kit {

struct OggChunk {
  enum Kind { frames, gap, end, error, other_link };
  OggChunk(Kind k, std::size_t n = 0, std::string t = {}) : kind(k), count(n), text(std::move(t)) {}
  Kind kind;
  std::size_t count;  // frames delivered (kind frames)
  std::string text;   // the error text or what the other link holds
};

// `read(dest, room)` decodes up to `room` frames into `dest`.
template <typename Read>
DecodeResult read_ogg_links(PcmBuffer& buffer, const char* decoder, Read read,
                            std::string& notes, std::string& cause) {
  long gaps = 0;
  for (;;) {
    if (decode_stop_requested()) return DecodeResult::stopped;
    std::size_t room = read_chunk_frames(buffer.channels());
    std::int16_t* dest = buffer.room_for(room);
    if (!dest) {
      cause = buffer_failure(buffer);
      return DecodeResult::failed;
    }
    const OggChunk chunk = read(dest, room);
    if (chunk.kind == OggChunk::end) break;
    if (chunk.kind == OggChunk::gap) {
      ++gaps;
      continue;
    }
    const std::string so_far = std::to_string(buffer.frames()) + " frames";
    if (chunk.kind == OggChunk::error) {
      cause = std::string("it is damaged: ") + decoder + " says \"" + chunk.text + "\", after " + so_far;
      return DecodeResult::failed;
    }
    if (chunk.kind == OggChunk::other_link) {
      add_note(notes, "delivered the first stream only: " + chunk.text + "; stopped after " + so_far);
      break;
    }
    if (!buffer.commit(chunk.count)) {
      cause = buffer_failure(buffer);
      return DecodeResult::failed;
    }
  }
  if (gaps) add_note(notes, std::to_string(gaps) + " gaps in the data were skipped");
  return DecodeResult::ok;
}

}  // namespace kit
