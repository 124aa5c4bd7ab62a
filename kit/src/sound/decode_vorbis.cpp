/*
 * Decodes Ogg Vorbis to 16-bit PCM with vorbisfile. decode_with_vorbisfile checks the first
 * stream's channels and rate, then offers try_parts a plan of seekable parts, each a VorbisPart
 * decoding its own view through VIEW_CALLBACKS. When try_parts answers one_pass, a lambda around
 * ov_read feeds read_ogg_links chunk by chunk, sorting ends, holes, errors and chained streams of
 * another format. The frames gather in a PcmBuffer and are handed over by take_frames.
 */
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <bit>
#include <cstdio>
#include <string>

#include "decode_parts.h"
#include "decoders.h"
#include "ogg_read_loop.h"
#include "sndfile_view.h"

namespace kit {
namespace {

const char* vorbis_error_text(long code) {
  switch (code) {
    case OV_EREAD: return "a read from the file failed";
    case OV_EFAULT: return "internal fault in the decoder";
    case OV_EIMPL: return "a feature the decoder does not implement";
    case OV_EINVAL: return "invalid argument";
    case OV_ENOTVORBIS: return "not Vorbis data";
    case OV_EBADHEADER: return "invalid Vorbis header";
    case OV_EVERSION: return "Vorbis version mismatch";
    case OV_ENOTAUDIO: return "a packet that is not audio";
    case OV_EBADPACKET: return "an invalid packet";
    case OV_EBADLINK: return "an invalid stream section or corrupt link";
    case OV_ENOSEEK: return "the stream is not seekable";
    default: return "unknown error";
  }
}

// vorbisfile asks for items of `size` bytes and expects whole items back, so a partial trailing
// item is dropped by the division; size 0 returns 0 and never divides.
std::size_t view_read(void* out, std::size_t size, std::size_t count, void* view) {
  if (size == 0) return 0;
  return read_view(*static_cast<SndfileView*>(view), out, size * count) / size;
}
// vorbisfile wants 0 on success and -1 on failure, whatever offset seek_view returns.
int view_seek(void* view, ogg_int64_t offset, int whence) {
  return seek_view(*static_cast<SndfileView*>(view), offset, whence) < 0 ? -1 : 0;
}
long view_tell(void* view) { return static_cast<long>(static_cast<SndfileView*>(view)->position); }
// The close slot is null, so ov_clear leaves the view alone; it belongs to the VorbisPart that
// holds it.
const ov_callbacks VIEW_CALLBACKS = {view_read, view_seek, nullptr, view_tell};

// ov_read then writes samples in native byte order, so they land directly as std::int16_t.
const int BIG_ENDIAN_OUTPUT = std::endian::native == std::endian::big ? 1 : 0;

// A part of a long file on a view and a decoder of its own.
class VorbisPart : public PartDecoder {
 public:
  explicit VorbisPart(const SoundFile& file) : view_(sndfile_view(file)) {
    opened_ = ov_open_callbacks(&view_, &vf_, nullptr, 0, VIEW_CALLBACKS) == 0;
    const vorbis_info* info = opened_ ? ov_info(&vf_, -1) : nullptr;
    channels_ = info ? info->channels : 0;
  }
  ~VorbisPart() override {
    if (opened_) ov_clear(&vf_);
  }
  VorbisPart(const VorbisPart&) = delete;
  VorbisPart& operator=(const VorbisPart&) = delete;
  // An open that succeeds but reports no stream information or zero channels also counts as not
  // opened, which keeps read from dividing by zero.
  bool opened() const { return channels_ > 0; }
  bool seek(long long frame) override { return ov_pcm_seek(&vf_, frame) == 0; }
  long long read(std::int16_t* dest, std::size_t room) override {
    int link = 0;
    // Bytes for `room` frames of 2-byte samples, e.g. 1024 stereo frames ask for 4096 bytes.
    const int bytes = static_cast<int>(room * static_cast<std::size_t>(channels_) * 2);
    const long got = ov_read(&vf_, reinterpret_cast<char*>(dest), bytes, BIG_ENDIAN_OUTPUT, 2, 1, &link);
    // Parts are only planned for a single stream, so any link other than the first is treated as
    // an error.
    if (got < 0 || link != 0) return -1;
    return got / (2 * channels_);
  }

 private:
  SndfileView view_;
  OggVorbis_File vf_;
  bool opened_ = false;
  int channels_ = 0;
};

// Parts for a long file of one stream; a chain keeps its one pass.
PartsPlan vorbis_parts(const SoundFile& file, OggVorbis_File& vf, int channels) {
  PartsPlan plan;
  // A chained file or one that cannot seek returns the empty plan, which leaves the one pass.
  if (!ov_seekable(&vf) || ov_streams(&vf) != 1) return plan;
  plan.channels = channels;
  plan.frames = ov_pcm_total(&vf, -1);
  plan.preroll = plan.agree = 4096;
  plan.open = opener<VorbisPart>(file);
  return plan;
}

}  // namespace

DecodeResult decode_with_vorbisfile(const SoundFile& file, Decoded& out, std::string& cause) {
  // The stream gets a duplicate descriptor because the default callbacks close it on ov_clear,
  // which must not close file.fd.
  int own_fd = dup(file.fd);
  std::FILE* stream = own_fd < 0 ? nullptr : fdopen(own_fd, "rb");
  if (!stream) {
    if (own_fd >= 0) close(own_fd);
    cause = "out of file descriptors";
    return DecodeResult::failed;
  }
  OggVorbis_File vf;
  int opened = ov_open_callbacks(stream, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT);
  if (opened < 0) {
    std::fclose(stream);  // a failed open leaves the stream to us
    cause = std::string("it is damaged: vorbisfile says \"") + vorbis_error_text(opened) + "\"";
    return DecodeResult::failed;
  }
  const vorbis_info* first = ov_info(&vf, -1);
  if (!first) cause = "it is damaged: vorbisfile finds no stream information";
  if (!first || !check_channels_and_rate(first->channels, first->rate, cause)) {
    ov_clear(&vf);
    return DecodeResult::failed;
  }
  const int channels = first->channels;
  const long rate = first->rate;
  out.how = "decoded by vorbisfile (Ogg Vorbis)";
  const PartsResult parts = try_parts(vorbis_parts(file, vf, channels), static_cast<int>(rate), out);
  if (parts != PartsResult::one_pass) {
    ov_clear(&vf);
    return parts == PartsResult::done ? DecodeResult::ok : DecodeResult::stopped;
  }
  PcmBuffer buffer(channels);
  // Returns frames or the reason reading stopped; got 4096 bytes in stereo gives 1024 frames.
  auto read = [&](std::int16_t* dest, std::size_t room) -> OggChunk {
    int link = 0;
    const int bytes = static_cast<int>(room * static_cast<std::size_t>(channels) * 2);
    const long got = ov_read(&vf, reinterpret_cast<char*>(dest), bytes, BIG_ENDIAN_OUTPUT, 2, 1, &link);
    if (got == 0) return {OggChunk::end};
    if (got == OV_HOLE) return {OggChunk::gap};
    if (got < 0) return {OggChunk::error, 0, vorbis_error_text(got)};
    const vorbis_info* now = ov_info(&vf, link);
    // A later link with another channel count or rate ends the pass; link 1 is reported as stream
    // 2.
    if (!now || now->channels != channels || now->rate != rate)
      return {OggChunk::other_link, 0,
              "chained stream " + std::to_string(link + 1) +
                  (now ? " has " + std::to_string(now->channels) + " channels at " +
                             std::to_string(now->rate) + " Hz"
                       : std::string(" cannot be read"))};
    return {OggChunk::frames, static_cast<std::size_t>(got) / (2 * static_cast<std::size_t>(channels))};
  };
  DecodeResult result = read_ogg_links(buffer, "vorbisfile", read, out.notes, cause);
  // Runs on every result, closing the stream and its duplicate descriptor before the result is
  // returned.
  ov_clear(&vf);
  if (result != DecodeResult::ok) return result;
  if (!take_frames(buffer, static_cast<int>(rate), out, cause)) return DecodeResult::failed;
  return DecodeResult::ok;
}

}  // namespace kit
