// The three decoding paths and the mapping path. Each fills a Decoded or
// says, in words for the log, why it could not.
#pragma once

#include <cstdint>
#include <string>

#include "sound_table.h"
#include "wave_chunks.h"

namespace kit {

struct Decoded {
  Recording recording;
  std::string how;    // which path, with what it found
  std::string notes;  // what the user should know about a delivered recording
};

// stopped: decode_stop_requested() became true part-way (decode_stop.h).
enum class DecodeResult { ok, failed, not_recognised, stopped };

struct SoundFile {
  int fd;
  std::uint64_t size;
  const WaveLayout* wave;  // the chunk walk of a WAVE file, else null
};

// libsndfile: WAVE (any encoding it knows) and its other formats.
DecodeResult decode_with_sndfile(const SoundFile& file, Decoded& out, std::string& cause);
// vorbisfile: Ogg Vorbis.
DecodeResult decode_with_vorbisfile(const SoundFile& file, Decoded& out, std::string& cause);
// opusfile: Ogg Opus, always delivered at 48000 Hz.
DecodeResult decode_with_opusfile(const SoundFile& file, Decoded& out, std::string& cause);

// Maps the data chunk of a 16-bit PCM WAVE file as it stands. fall_back,
// with the reason in `why`, when the file must be decoded instead; failed,
// with the cause in `why`, when no path can deliver it.
enum class MapResult { mapped, fall_back, failed };
MapResult map_wave(const SoundFile& file, Decoded& out, std::string& why);

// Sample rates outside this range are damage, not recordings: 100 MHz is far
// above anything recorded as sound or as radio baseband.
constexpr long long MAX_SAMPLE_RATE = 100000000;

// Checks the decoder's channel count and rate; false with the cause.
bool check_channels_and_rate(long long channels, long long sample_rate, std::string& cause);

// Frame chunk for reading: about half a megabyte of samples per call.
std::size_t read_chunk_frames(int channels);

class PcmBuffer;
// The cause when a PcmBuffer refused more frames.
std::string buffer_failure(const PcmBuffer& buffer);
// Moves the buffer's frames into the recording and says in the notes where
// they are kept; false with the cause when they cannot be handed over.
[[nodiscard]] bool take_frames(PcmBuffer& buffer, int sample_rate, Decoded& out, std::string& cause);
// Appends a note to the notes ("; " between them).
void add_note(std::string& notes, const std::string& note);

}  // namespace kit
