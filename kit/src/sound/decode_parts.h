// Decoding a long recording in parts at once, one thread each, from the
// format's seek points, into a temporary file (spill_file.h).
//
// Every part but the first starts `preroll` frames before its own start and
// decodes those frames too; they must equal, sample for sample, the end of
// the part before it (the last `agree` of them, for codecs whose decoders
// carry state across a seek). This also proves that the seek landed on the
// same frame a plain decode from the start reaches. When anything is not as
// a plain decode would have it (a part disagrees, ends early, finds a gap or
// an error, the count differs from the container's), the result is one_pass
// and the caller decodes the usual way from the start, so that what it
// delivers, and what it reports, are always those of a plain decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "decoders.h"

namespace kit {

// One decoder of its own, opened on the file.
class PartDecoder {
 public:
  virtual ~PartDecoder() = default;
  // Positions the decoder so that the next frame read is `frame`.
  virtual bool seek(long long frame) = 0;
  // Up to `room` frames into `dest`: their count, 0 at the end, -1 for
  // anything a plain decode would have to report.
  virtual long long read(std::int16_t* dest, std::size_t room) = 0;
};

struct PartsPlan {
  int channels = 0;
  long long frames = 0;     // the container's frame count
  bool exact_count = true;  // false: `frames` is an estimate; the last part reads to the end
  long long preroll = 0;
  long long agree = 0;      // <= preroll
  // Opens a new decoder; null when it cannot.
  std::function<std::unique_ptr<PartDecoder>()> open;
};

// `open` for a decoder type built from the file, with opened() saying
// whether it could open it.
template <typename Decoder>
std::function<std::unique_ptr<PartDecoder>()> opener(const SoundFile& file) {
  return [&file]() -> std::unique_ptr<PartDecoder> {
    auto decoder = std::make_unique<Decoder>(file);
    if (!decoder->opened()) return nullptr;
    return decoder;
  };
}

enum class PartsResult { done, one_pass, stopped };

// Whether the plan is worth parts: the frames pass sound_limits().spill_bytes
// and more than one part fits.
int parts_for(const PartsPlan& plan);

// Decodes in `parts` parts; on done, the recording's frames, channels and
// count are set and `how` says how it was decoded; on one_pass `why` says
// why it was not.
PartsResult decode_in_parts(const PartsPlan& plan, int parts, Recording& recording,
                            std::string& how, std::string& why);

// Decodes in parts when they are worth it; on one_pass the caller decodes
// in one pass, and when parts were tried and given up the notes say why.
PartsResult try_parts(const PartsPlan& plan, int sample_rate, Decoded& out);

}  // namespace kit
