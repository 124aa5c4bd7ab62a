#include <opusfile.h>
#include <unistd.h>

#include <string>

#include "decode_parts.h"
#include "decoders.h"
#include "ogg_read_loop.h"
#include "sndfile_view.h"

namespace kit {
namespace {

// Opus always decodes at 48 kHz; the rate in OpusHead is only what the
// encoder was given.
constexpr int OPUS_RATE = 48000;

const char* opus_error_text(int code) {
  switch (code) {
    case OP_FALSE: return "no data";
    case OP_EREAD: return "a read from the file failed";
    case OP_EFAULT: return "internal fault in the decoder";
    case OP_EIMPL: return "a feature the decoder does not implement";
    case OP_EINVAL: return "invalid argument";
    case OP_ENOTFORMAT: return "not Ogg Opus data";
    case OP_EBADHEADER: return "invalid Opus header";
    case OP_EVERSION: return "unsupported Opus version";
    case OP_ENOTAUDIO: return "a packet that is not audio";
    case OP_EBADPACKET: return "an invalid packet";
    case OP_EBADLINK: return "an invalid stream section or corrupt link";
    case OP_ENOSEEK: return "the stream is not seekable";
    case OP_EBADTIMESTAMP: return "an invalid timestamp";
    default: return "unknown error";
  }
}

int view_read(void* view, unsigned char* out, int bytes) {
  return static_cast<int>(read_view(*static_cast<SndfileView*>(view), out, bytes > 0 ? bytes : 0));
}
int view_seek(void* view, opus_int64 offset, int whence) {
  return seek_view(*static_cast<SndfileView*>(view), offset, whence) < 0 ? -1 : 0;
}
opus_int64 view_tell(void* view) { return static_cast<opus_int64>(static_cast<SndfileView*>(view)->position); }
const OpusFileCallbacks VIEW_CALLBACKS = {view_read, view_seek, view_tell, nullptr};

// A part of a long file on a view and a decoder of its own.
class OpusPart : public PartDecoder {
 public:
  explicit OpusPart(const SoundFile& file) : view_(sndfile_view(file)) {
    of_ = op_open_callbacks(&view_, &VIEW_CALLBACKS, nullptr, 0, nullptr);
    if (of_) op_set_dither_enabled(of_, 0);
    const OpusHead* head = of_ ? op_head(of_, 0) : nullptr;
    channels_ = head ? head->channel_count : 0;
  }
  ~OpusPart() override {
    if (of_) op_free(of_);
  }
  OpusPart(const OpusPart&) = delete;
  OpusPart& operator=(const OpusPart&) = delete;
  bool opened() const { return channels_ > 0; }
  bool seek(long long frame) override { return op_pcm_seek(of_, frame) == 0; }
  long long read(std::int16_t* dest, std::size_t room) override {
    int link = 0;
    const int got = op_read(of_, dest, static_cast<int>(room * static_cast<std::size_t>(channels_)), &link);
    if (got < 0 || link != 0) return -1;
    return got;
  }

 private:
  SndfileView view_;
  OggOpusFile* of_ = nullptr;
  int channels_ = 0;
};

// Parts for a long file of one stream; a chain keeps its one pass. An Opus
// decoder's state after a seek differs from a plain decode's for a while
// (about half a second on music, though opusfile decodes 80 ms before the
// target): the parts must agree over the last second of two.
PartsPlan opus_parts(const SoundFile& file, OggOpusFile* of, int channels) {
  PartsPlan plan;
  if (!op_seekable(of) || op_link_count(of) != 1) return plan;
  plan.channels = channels;
  plan.frames = op_pcm_total(of, -1);
  plan.preroll = 2 * OPUS_RATE;
  plan.agree = OPUS_RATE;
  plan.open = opener<OpusPart>(file);
  return plan;
}

}  // namespace

DecodeResult decode_with_opusfile(const SoundFile& file, Decoded& out, std::string& cause) {
  int own_fd = dup(file.fd);
  OpusFileCallbacks callbacks;
  void* stream = own_fd < 0 ? nullptr : op_fdopen(&callbacks, own_fd, "rb");
  if (!stream) {
    if (own_fd >= 0) close(own_fd);
    cause = "out of file descriptors";
    return DecodeResult::failed;
  }
  int error = 0;
  OggOpusFile* of = op_open_callbacks(stream, &callbacks, nullptr, 0, &error);
  if (!of) {
    callbacks.close(stream);  // a failed open leaves the stream to us
    cause = std::string("it is damaged: opusfile says \"") + opus_error_text(error) + "\"";
    return DecodeResult::failed;
  }
  // opusfile dithers its 16-bit output with noise that runs on from the
  // start of the file; undithered rounding gives the same samples however
  // the file is entered, and shows the decoded signal as it is.
  op_set_dither_enabled(of, 0);
  const OpusHead* first = op_head(of, 0);
  if (!first) cause = "it is damaged: opusfile finds no stream header";
  if (!first || !check_channels_and_rate(first->channel_count, OPUS_RATE, cause)) {
    op_free(of);
    return DecodeResult::failed;
  }
  const int channels = first->channel_count;
  out.how = "decoded by opusfile (Ogg Opus, decoded at 48000 Hz)";
  const PartsResult parts = try_parts(opus_parts(file, of, channels), OPUS_RATE, out);
  if (parts != PartsResult::one_pass) {
    op_free(of);
    return parts == PartsResult::done ? DecodeResult::ok : DecodeResult::stopped;
  }
  PcmBuffer buffer(channels);
  auto read = [&](std::int16_t* dest, std::size_t room) -> OggChunk {
    int link = 0;
    const int got = op_read(of, dest, static_cast<int>(room * static_cast<std::size_t>(channels)), &link);
    if (got == 0) return {OggChunk::end};
    if (got == OP_HOLE) return {OggChunk::gap};
    if (got < 0) return {OggChunk::error, 0, opus_error_text(got)};
    const OpusHead* now = op_head(of, link);
    if (!now || now->channel_count != channels)
      return {OggChunk::other_link, 0,
              "chained stream " + std::to_string(link + 1) +
                  (now ? " has " + std::to_string(now->channel_count) + " channels"
                       : std::string(" cannot be read"))};
    return {OggChunk::frames, static_cast<std::size_t>(got)};
  };
  DecodeResult result = read_ogg_links(buffer, "opusfile", read, out.notes, cause);
  op_free(of);
  if (result != DecodeResult::ok) return result;
  if (!take_frames(buffer, OPUS_RATE, out, cause)) return DecodeResult::failed;
  return DecodeResult::ok;
}

}  // namespace kit
