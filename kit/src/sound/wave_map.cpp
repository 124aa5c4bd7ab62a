#include <sndfile.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

#include "decoders.h"
#include "large_page_view.h"
#include "sndfile_view.h"

namespace kit {
namespace {

// Whether the header describes plain 16-bit PCM that can be used as it lies
// in the file; else the reason. RF64 is accepted in WAVE_FORMAT_EXTENSIBLE
// form when its sub-format is 16-bit integer PCM, since libsndfile writes
// every RF64 file that way; a RIFF file in that form is decoded.
bool plain_pcm16(const WaveLayout& w, std::string& why_not) {
  if (std::endian::native != std::endian::little) {
    why_not = "this machine is big-endian and the file's samples are little-endian";
  } else if (!w.have_data) {
    why_not = w.problem.empty() ? "no data chunk" : w.problem;
  } else if (w.format_tag == WAVE_FORMAT_EXTENSIBLE && !w.rf64) {
    why_not = "WAVE_FORMAT_EXTENSIBLE is left to the decoder";
  } else if (w.format_tag == WAVE_FORMAT_EXTENSIBLE && !(w.pcm_subformat && w.valid_bits == 16)) {
    why_not = "WAVE_FORMAT_EXTENSIBLE that is not plain 16-bit PCM";
  } else if (w.format_tag != WAVE_FORMAT_PCM && w.format_tag != WAVE_FORMAT_EXTENSIBLE) {
    why_not = "format tag " + std::to_string(w.format_tag) + " is not plain PCM";
  } else if (w.bits_per_sample != 16) {
    why_not = std::to_string(w.bits_per_sample) + "-bit samples";
  } else if (w.channels == 0 || w.block_align != 2u * w.channels) {
    why_not = "block size " + std::to_string(w.block_align) + " does not match " +
              std::to_string(w.channels) + " channels of 16 bits";
  } else if (w.data_offset % 2 != 0) {
    why_not = "the data chunk starts at the odd offset " + std::to_string(w.data_offset);
  } else if (data_truncated(w)) {
    why_not = "the data chunk is longer than the file";
  } else if (w.data_bytes < w.block_align) {
    why_not = "the data chunk holds no frame";
  } else {
    return true;
  }
  return false;
}

// libsndfile's reading of the same header must agree with the walk, so that
// the mapped frames are exactly the ones decoding would deliver.
bool sndfile_agrees(const SoundFile& file, long long frames, std::string& why_not) {
  const WaveLayout& w = *file.wave;
  SF_INFO info;
  SndfileView view = sndfile_view(file);
  SNDFILE* sound = open_sndfile(view, info);
  if (!sound) {
    why_not = "libsndfile does not open it";
    return false;
  }
  sf_close(sound);
  // A data size found from the end of a file past 4 GiB cannot be patched
  // into the header libsndfile reads: it counts other frames.
  const bool past_32_bits = w.size_from_end && w.data_bytes > 0xFFFFFFFFu;
  const int major = info.format & SF_FORMAT_TYPEMASK;
  const bool same = (major == (w.rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV)) &&
                    (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 &&
                    info.channels == w.channels &&
                    static_cast<long long>(info.samplerate) == w.sample_rate &&
                    (static_cast<long long>(info.frames) == frames || past_32_bits);
  if (!same) {
    why_not = "libsndfile reads " + std::to_string(info.channels) + " channels, " +
              std::to_string(info.samplerate) + " Hz, " +
              std::to_string(static_cast<long long>(info.frames)) +
              " frames where the chunks say " + std::to_string(w.channels) + ", " +
              std::to_string(w.sample_rate) + ", " + std::to_string(frames);
  }
  return same;
}

}  // namespace

MapResult map_wave(const SoundFile& file, Decoded& out, std::string& why) {
  const WaveLayout& w = *file.wave;
  if (!plain_pcm16(w, why)) return MapResult::fall_back;
  if (!sound_limits().allow_mapping) {
    why = "mapping is turned off";
    return MapResult::fall_back;
  }
  if (!check_channels_and_rate(w.channels, w.sample_rate, why)) return MapResult::failed;
  const std::uint64_t frames = w.data_bytes / w.block_align;
  // Past the kit's bound whichever way it is read; decoding would only find
  // that out after reading gigabytes.
  if (frames > static_cast<std::uint64_t>(sound_limits().max_frames)) {
    why = "it is too long: " + std::to_string(frames) + " frames, more than " +
          std::to_string(sound_limits().max_frames);
    return MapResult::failed;
  }
  if (!sndfile_agrees(file, static_cast<long long>(frames), why)) return MapResult::fall_back;

  Recording& r = out.recording;
  const std::uint64_t data_bytes = frames * w.block_align;
  LargePageView view;
  const bool large = data_bytes >= sound_limits().large_page_bytes &&
                     large_page_view_open(file.fd, static_cast<off_t>(w.data_offset), data_bytes, view);
  if (large) {
    r.map_base = view.region;
    r.map_length = view.region_length;
    r.frames = static_cast<const std::int16_t*>(view.data);
  } else {
    const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t start = w.data_offset / page * page;
    const std::uint64_t length = w.data_offset - start + data_bytes;
    void* base = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.fd, static_cast<off_t>(start));
    if (base == MAP_FAILED) {
      why = std::string("mmap failed (") + std::strerror(errno) + ")";
      return MapResult::fall_back;
    }
    // The viewer reads the frames once, front to back.
    madvise(base, length, MADV_SEQUENTIAL);
    r.map_base = base;
    r.map_length = length;
    r.frames = reinterpret_cast<const std::int16_t*>(static_cast<const unsigned char*>(base) +
                                                     (w.data_offset - start));
  }
  r.frame_count = static_cast<long long>(frames);
  r.channels = w.channels;
  r.sample_rate = static_cast<int>(w.sample_rate);
  out.how = std::string("mapped from the file (16-bit PCM ") + (w.rf64 ? "RF64" : "RIFF") +
            " WAVE, data at byte " + std::to_string(w.data_offset) + ")" +
            large_page_view_note(r.map_base);
  out.notes = w.size_note;
  return MapResult::mapped;
}

}  // namespace kit
