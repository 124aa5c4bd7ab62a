#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <bit>
#include <cstdio>
#include <string>

#include "decoders.h"
#include "ogg_read_loop.h"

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

}  // namespace

DecodeResult decode_with_vorbisfile(const SoundFile& file, Decoded& out, std::string& cause) {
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
  const int big_endian = std::endian::native == std::endian::big ? 1 : 0;
  PcmBuffer buffer(channels);
  auto read = [&](std::int16_t* dest, std::size_t room) -> OggChunk {
    int link = 0;
    const int bytes = static_cast<int>(room * static_cast<std::size_t>(channels) * 2);
    const long got = ov_read(&vf, reinterpret_cast<char*>(dest), bytes, big_endian, 2, 1, &link);
    if (got == 0) return {OggChunk::end};
    if (got == OV_HOLE) return {OggChunk::gap};
    if (got < 0) return {OggChunk::error, 0, vorbis_error_text(got)};
    const vorbis_info* now = ov_info(&vf, link);
    if (!now || now->channels != channels || now->rate != rate)
      return {OggChunk::other_link, 0,
              "chained stream " + std::to_string(link + 1) +
                  (now ? " has " + std::to_string(now->channels) + " channels at " +
                             std::to_string(now->rate) + " Hz"
                       : std::string(" cannot be read"))};
    return {OggChunk::frames, static_cast<std::size_t>(got) / (2 * static_cast<std::size_t>(channels))};
  };
  DecodeResult result = read_ogg_links(buffer, "vorbisfile", read, out.notes, cause);
  ov_clear(&vf);
  if (result != DecodeResult::ok) return result;
  out.how = "decoded by vorbisfile (Ogg Vorbis)";
  take_frames(buffer, static_cast<int>(rate), out.recording);
  return DecodeResult::ok;
}

}  // namespace kit
