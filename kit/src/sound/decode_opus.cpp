#include <opusfile.h>
#include <unistd.h>

#include <string>

#include "decoders.h"
#include "ogg_read_loop.h"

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
  const OpusHead* first = op_head(of, 0);
  if (!first) cause = "it is damaged: opusfile finds no stream header";
  if (!first || !check_channels_and_rate(first->channel_count, OPUS_RATE, cause)) {
    op_free(of);
    return DecodeResult::failed;
  }
  const int channels = first->channel_count;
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
  out.how = "decoded by opusfile (Ogg Opus, decoded at 48000 Hz)";
  take_frames(buffer, OPUS_RATE, out.recording);
  return DecodeResult::ok;
}

}  // namespace kit
