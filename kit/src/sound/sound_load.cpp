// LoadSoundIntoMemory: opens the file, picks the path by its content and
// writes exactly one line to the log, whatever happens.
#include <fcntl.h>
#include <kit/kit.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <system_error>
#include <thread>

#include "../log.h"
#include "decode_stop.h"
#include "decoders.h"
#include "load_events.h"
#include "map_guard.h"
#include "sniff.h"
#include "stream_end.h"
#include "sound_table.h"

namespace kit {
namespace {

struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
};

// Fills `head` with the first bytes; the cause when the file cannot be used.
bool open_sound_file(const char* file_name, OpenFile& file, std::uint64_t& size,
                     unsigned char* head, std::size_t& head_length, std::string& cause) {
  // Without O_NONBLOCK, opening a pipe waits for a writer for ever.
  file.fd = open(file_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file.fd < 0) {
    cause = errno == ENOENT ? "not found"
                            : std::string("not readable (") + std::strerror(errno) + ")";
    return false;
  }
  struct stat st;
  if (fstat(file.fd, &st) != 0) {
    cause = std::string("not readable (") + std::strerror(errno) + ")";
    return false;
  }
  // A device or a pipe can deliver bytes for ever; only files are recordings.
  if (S_ISDIR(st.st_mode)) {
    cause = std::string("not readable (") + std::strerror(EISDIR) + ")";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    cause = std::string("not a regular file: it is ") +
            (S_ISFIFO(st.st_mode)   ? "a pipe (FIFO)"
             : S_ISSOCK(st.st_mode) ? "a socket"
             : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                          : "of another kind");
    return false;
  }
  fcntl(file.fd, F_SETFL, 0);
  size = static_cast<std::uint64_t>(st.st_size);
  ssize_t got = pread(file.fd, head, SNIFF_BYTES, 0);
  if (got < 0) {
    cause = std::string("not readable (") + std::strerror(errno) + ")";
    return false;
  }
  head_length = static_cast<std::size_t>(got);
  if (head_length == 0) {
    cause = "the file is empty";
    return false;
  }
  return true;
}

DecodeResult load_by_kind(SoundKind kind, const SoundFile& file, Decoded& out,
                          std::string& cause) {
  switch (kind) {
    case SoundKind::ogg_vorbis: return decode_with_vorbisfile(file, out, cause);
    case SoundKind::ogg_opus: return decode_with_opusfile(file, out, cause);
    case SoundKind::wave: {
      std::string why_not;
      MapResult mapped = map_wave(file, out, why_not);
      if (mapped == MapResult::mapped) return DecodeResult::ok;
      if (mapped == MapResult::failed) {
        cause = why_not;
        return DecodeResult::failed;
      }
      DecodeResult result = decode_with_sndfile(file, out, cause);
      if (result == DecodeResult::ok) out.how += ", not mapped: " + why_not;
      return result;
    }
    case SoundKind::ogg_other: return DecodeResult::not_recognised;
    case SoundKind::other: break;
  }
  // libmpg123 prints its warnings on standard error.
  StderrToLog decoder_chatter;
  return decode_with_sndfile(file, out, cause);
}

// A cut Ogg or MPEG file decodes without complaint; its framing tells.
void note_if_cut(SoundKind kind, const SoundFile& file, const unsigned char* head,
                 std::size_t head_length, Decoded& out) {
  std::string how;
  const bool ogg = kind == SoundKind::ogg_vorbis || kind == SoundKind::ogg_opus;
  const bool mpeg = kind == SoundKind::other && looks_like_mpeg_audio(head, head_length);
  const bool cut = ogg ? ogg_ends_early(file.fd, file.size, how)
                       : mpeg && mpeg_ends_early(file.fd, file.size, how);
  if (!cut || out.notes.find("the file ends early") != std::string::npos) return;
  add_note(out.notes, "the file ends early (" + how + "): delivered the " +
                          std::to_string(out.recording.frame_count) + " frames before its end");
}

// The one log line of a load that failed, and the same cause for the user.
int not_loaded(const std::string& name, const std::string& cause) {
  log_line("Sound %s not loaded: %s", name.c_str(), cause.c_str());
  tell_user("%s not loaded: %s", name.c_str(), cause.c_str());
  return -1;
}

WindowEvents window_events = nullptr;

// The rate given to the empty recording delivered after a close.
constexpr int EMPTY_RATE = 44100;

// How often the window's events are handled while a worker decodes.
constexpr auto EVENT_SLICE = std::chrono::milliseconds(5);

// Runs the decode on a worker thread while this thread handles the window's
// events; a close asks the decoder to stop between two chunks (a close
// before it starts decodes nothing). Without an
// event handler, or when no thread can be had, it decodes here.
DecodeResult decode_answering_window(SoundKind kind, const SoundFile& file, Decoded& out,
                                     std::string& cause, bool& closed) {
  closed = false;
  auto decode = [&] { return load_by_kind(kind, file, out, cause); };
  if (!window_events) return decode();
  if (window_events()) {
    closed = true;
    return DecodeResult::stopped;
  }
  std::packaged_task<DecodeResult()> task(decode);
  std::future<DecodeResult> done = task.get_future();
  std::thread worker;
  try {
    worker = std::thread(std::move(task));
  } catch (const std::system_error&) {
    return decode();
  }
  while (done.wait_for(EVENT_SLICE) != std::future_status::ready) {
    if (!closed && window_events()) {
      closed = true;
      request_decode_stop();
    }
  }
  worker.join();
  if (closed) clear_decode_stop();  // the request was this load's own
  return done.get();
}

}  // namespace

void set_load_window_events(WindowEvents handler) { window_events = handler; }

}  // namespace kit

int LoadSoundIntoMemory(const char* file_name) {
  kit::log_open();
  if (!file_name) {
    kit::log_line("Sound: not loaded: no file name was given");
    kit::tell_user("no recording loaded: no file name was given");
    return -1;
  }
  const std::string name =
      kit::printable_text(reinterpret_cast<const unsigned char*>(file_name), std::strlen(file_name));
  kit::OpenFile file;
  std::uint64_t size = 0;
  unsigned char head[kit::SNIFF_BYTES];
  std::size_t head_length = 0;
  std::string cause;
  if (!kit::open_sound_file(file_name, file, size, head, head_length, cause))
    return kit::not_loaded(name, cause);
  const kit::SoundKind kind = kit::sniff_sound_kind(head, head_length);
  kit::WaveLayout wave;
  if (kind == kit::SoundKind::wave) wave = kit::walk_wave_chunks(file.fd, size);
  const kit::SoundFile sound{file.fd, size, kind == kit::SoundKind::wave ? &wave : nullptr};
  kit::Decoded decoded;
  bool closed = false;
  switch (kit::decode_answering_window(kind, sound, decoded, cause, closed)) {
    case kit::DecodeResult::not_recognised:
      return kit::not_loaded(name, "not a recording the kit can decode (" +
                                       kit::describe_first_bytes(head, head_length) + ")");
    case kit::DecodeResult::failed: return kit::not_loaded(name, cause);
    case kit::DecodeResult::stopped:
      if (closed) {
        // Nothing more can be shown: an empty recording lets the run end at
        // once, as it does after a close, instead of failing on the file.
        decoded = kit::Decoded{};
        decoded.recording.channels = 1;
        decoded.recording.sample_rate = kit::EMPTY_RATE;
        kit::log_line("Sound %s: the window was closed while decoding; decoding stopped, an empty "
                      "recording is delivered", name.c_str());
        return kit::sound_table_add(decoded.recording);
      }
      return kit::not_loaded(name, "decoding was stopped");
    case kit::DecodeResult::ok: break;
  }
  kit::note_if_cut(kind, sound, head, head_length, decoded);
  const kit::Recording& r = decoded.recording;
  const int channels = r.channels, rate = r.sample_rate;
  const long long frames = r.frame_count;
  const int handle = kit::sound_table_add(decoded.recording);
  if (handle < 0) return kit::not_loaded(name, "the kit has no handle left");
  // The file may be rewritten or shortened while its frames are shown.
  if (r.map_base) kit::map_guard_add(r.map_base, r.map_length, name);
  kit::log_line("Sound %s loaded: %d channels, %d Hz, %lld frames, %s%s%s", name.c_str(), channels,
                rate, frames, decoded.how.c_str(), decoded.notes.empty() ? "" : "; ",
                decoded.notes.c_str());
  return handle;
}
