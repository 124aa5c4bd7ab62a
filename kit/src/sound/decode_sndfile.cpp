#include <sndfile.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "decode_stop.h"
#include "decode_parts.h"
#include "decoders.h"
#include "float_to_pcm16.h"
#include "pcm_buffer.h"
#include "sndfile_view.h"

namespace kit {
namespace {

std::string format_name(int format) {
  SF_FORMAT_INFO major{};
  major.format = format & SF_FORMAT_TYPEMASK;
  SF_FORMAT_INFO sub{};
  sub.format = format & SF_FORMAT_SUBMASK;
  std::string out = "?";
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major) == 0 && major.name)
    out = major.name;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &sub, sizeof sub) == 0 && sub.name)
    out += std::string(", ") + sub.name;
  return out;
}

bool is_float_subtype(int format) {
  int sub = format & SF_FORMAT_SUBMASK;
  return sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
}

// A header with channel count or rate 0 makes libsndfile fail with a generic
// "SF_INFO struct incomplete"; the chunk walk knows the real cause.
bool wave_header_cause(const WaveLayout* wave, std::string& cause) {
  return wave && wave->have_fmt && !check_channels_and_rate(wave->channels, wave->sample_rate, cause);
}

// Up to `room` frames; integer encodings with sf_readf_short (exact for
// 16-bit, a right shift for wider ones), float ones with sf_readf_float and
// our own conversion, since sf_readf_short does not scale float data.
sf_count_t read_some(SNDFILE* sound, std::vector<float>& floats, int channels, std::int16_t* out,
                     std::size_t room) {
  if (floats.empty()) return sf_readf_short(sound, out, static_cast<sf_count_t>(room));
  const sf_count_t got = sf_readf_float(sound, floats.data(), static_cast<sf_count_t>(room));
  for (sf_count_t i = 0; i < got * channels; ++i) out[i] = float_to_pcm16(floats[i]);
  return got;
}

std::vector<float> float_room(int format, int channels) {
  if (!is_float_subtype(format)) return {};
  return std::vector<float>(read_chunk_frames(channels) * static_cast<std::size_t>(channels));
}

// Reads every frame. -1 when the buffer refused frames, -2 when a stop was
// requested.
sf_count_t read_all(SNDFILE* sound, int format, PcmBuffer& buffer) {
  const int channels = buffer.channels();
  std::vector<float> floats = float_room(format, channels);
  for (;;) {
    if (decode_stop_requested()) return -2;
    std::size_t room = read_chunk_frames(channels);
    std::int16_t* out = buffer.room_for(room);
    if (!out) return -1;
    const sf_count_t got = read_some(sound, floats, channels, out, room);
    if (got <= 0) return 0;
    if (!buffer.commit(static_cast<std::size_t>(got))) return -1;
  }
}

// A part of a long file on a view and a SNDFILE of its own.
class SndfilePart : public PartDecoder {
 public:
  explicit SndfilePart(const SoundFile& file) : view_(sndfile_view(file)) {
    sound_ = open_sndfile(view_, info_);
    if (sound_) floats_ = float_room(info_.format, info_.channels);
  }
  ~SndfilePart() override {
    if (sound_) sf_close(sound_);
  }
  SndfilePart(const SndfilePart&) = delete;
  SndfilePart& operator=(const SndfilePart&) = delete;
  bool opened() const { return sound_ != nullptr; }
  bool seek(long long frame) override { return sf_seek(sound_, frame, SEEK_SET) == frame; }
  long long read(std::int16_t* dest, std::size_t room) override {
    const sf_count_t got = read_some(sound_, floats_, info_.channels, dest, room);
    if (sf_error(sound_) != SF_ERR_NO_ERROR) return -1;
    return got > 0 ? got : 0;
  }

 private:
  SndfileView view_;
  SF_INFO info_{};
  SNDFILE* sound_ = nullptr;
  std::vector<float> floats_;
};

// Parts for a long file of a format libsndfile seeks in; WAVE, quick to
// decode, keeps its one pass and the notes its chunk walk gives.
PartsPlan sndfile_parts(const SoundFile& file, const SF_INFO& info) {
  PartsPlan plan;
  if (file.wave || !info.seekable || info.frames <= 0 || info.frames == SF_COUNT_MAX) return plan;
  plan.channels = info.channels;
  plan.frames = info.frames;
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
    // MP3 without a LAME tag announces an estimate; its decoder carries
    // the bit reservoir and the filter bank's overlap across a seek.
    plan.exact_count = false;
    plan.preroll = info.samplerate;
    plan.agree = info.samplerate / 2;
  } else {
    plan.preroll = plan.agree = 4096;
  }
  plan.open = opener<SndfilePart>(file);
  return plan;
}

}  // namespace

DecodeResult decode_with_sndfile(const SoundFile& file, Decoded& out, std::string& cause) {
  SF_INFO info;
  // Through a view, libsndfile never guesses a format from the name.
  SndfileView view = sndfile_view(file);
  SNDFILE* sound = open_sndfile(view, info);
  if (!sound) {
    int error = sf_error(nullptr);
    if (wave_header_cause(file.wave, cause)) return DecodeResult::failed;
    if (error == SF_ERR_UNRECOGNISED_FORMAT) return DecodeResult::not_recognised;
    // libsndfile's "not a regular file" (SFE_BAD_FILE), for a file it reads
    // through a view: its decoder found no frames, as in an MP3 cut after
    // its first.
    if (error == 7) {
      cause = "it is damaged or cut short: libsndfile's decoder finds no complete audio in it";
      return DecodeResult::failed;
    }
    cause = std::string("it is damaged: libsndfile says \"") + sf_strerror(nullptr) + "\"";
    return DecodeResult::failed;
  }
  if (!check_channels_and_rate(info.channels, info.samplerate, cause)) {
    sf_close(sound);
    return DecodeResult::failed;
  }
  out.how = "decoded by libsndfile (" + format_name(info.format) + ")";
  const PartsResult parts = try_parts(sndfile_parts(file, info), info.samplerate, out);
  if (parts != PartsResult::one_pass) {
    sf_close(sound);
    return parts == PartsResult::done ? DecodeResult::ok : DecodeResult::stopped;
  }
  PcmBuffer buffer(info.channels);
  const sf_count_t read = read_all(sound, info.format, buffer);
  if (read == -2) {
    sf_close(sound);
    return DecodeResult::stopped;
  }
  if (read < 0) {
    cause = buffer_failure(buffer);
    sf_close(sound);
    return DecodeResult::failed;
  }
  const long long frames = static_cast<long long>(buffer.frames());
  const std::string frames_text = std::to_string(frames) + " frames";
  if (sf_error(sound) != SF_ERR_NO_ERROR) {
    // An error with the whole file consumed is a file cut short; before
    // its end it is damage.
    std::string text = sf_strerror(sound);
    if (view.furthest < view.length) {
      cause = "it is damaged: libsndfile says \"" + text + "\", after " + frames_text +
              " (byte " + std::to_string(view.furthest) + " of " + std::to_string(view.length) + ")";
      sf_close(sound);
      return DecodeResult::failed;
    }
    add_note(out.notes, "the file ends early (libsndfile says \"" + text + "\"): delivered the " +
                            frames_text + " before its end");
  } else if (file.wave && data_truncated(*file.wave) && file.wave->block_align) {
    add_note(out.notes, "truncated: the data chunk promises " +
                            std::to_string(file.wave->data_bytes / file.wave->block_align) +
                            " frames, the file holds " + frames_text);
  } else if (info.frames > frames && info.frames != SF_COUNT_MAX &&
             (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG) {
    // MP3 without a LAME tag announces an estimate, not a count.
    add_note(out.notes, "truncated: the header promises " + std::to_string(info.frames) +
                            " frames, the file holds " + frames_text);
  }
  if (file.wave && file.wave->size_from_end) {
    const long long found = static_cast<long long>(file.wave->data_bytes / file.wave->block_align);
    std::string note = file.wave->size_note;
    if (frames < found)
      note += "; libsndfile reads " + frames_text + " of the " + std::to_string(found) +
              " found there";
    out.notes = out.notes.empty() ? note : note + "; " + out.notes;
  }
  sf_close(sound);
  if (!take_frames(buffer, info.samplerate, out, cause)) return DecodeResult::failed;
  return DecodeResult::ok;
}

}  // namespace kit
