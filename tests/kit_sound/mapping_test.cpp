// 16-bit PCM WAVE is mapped instead of decoded: the same frames either way,
// and a fall-back to decoding, with the reason logged, whenever the file
// cannot be used as it lies.
#include <kit/kit.h>
#include <sound/sound_table.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <thread>

#include "sound_fixture.h"

namespace sound_test {
namespace {

class Mapping : public SoundTest {
 protected:
  // Loads `1.wav` once mapped (when the kit can) and once decoded.
  void load_both(std::vector<short>& mapped, std::string& mapped_log, std::vector<short>& decoded) {
    const int a = LoadSoundIntoMemory("1.wav");
    mapped_log = last_log_line();
    mapped = frames_of(a);
    kit::sound_limits().allow_mapping = false;
    const int b = LoadSoundIntoMemory("1.wav");
    EXPECT_NE(last_log_line().find("decoded by libsndfile"), std::string::npos) << last_log_line();
    decoded = frames_of(b);
    kit::sound_limits().allow_mapping = true;
  }
};

bool file_is_mapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(path) != std::string::npos) return true;
  return false;
}

// Recordings from this size on are read through large pages; 0: all of them.
constexpr std::size_t PLAIN = SIZE_MAX, LARGE = 0;
const char* const THROUGH_LARGE_PAGES = ", read through 2 MiB pages";

TEST_F(Mapping, MappedAndDecodedFramesAreIdentical) {
  for (std::size_t large_from : {PLAIN, LARGE}) {
    for (int format : {SF_FORMAT_WAV, SF_FORMAT_RF64}) {
      for (int channels : {1, 2}) {
        kit::sound_limits().large_page_bytes = large_from;
        const std::vector<short> written = pattern16(20000, channels);
        write_sound(dir + "/1.wav", format | SF_FORMAT_PCM_16, channels, 22050, written);
        std::vector<short> mapped, decoded;
        std::string log;
        load_both(mapped, log, decoded);
        EXPECT_NE(log.find("mapped from the file"), std::string::npos) << log;
        EXPECT_EQ(log.find(THROUGH_LARGE_PAGES) != std::string::npos, large_from == LARGE) << log;
        EXPECT_TRUE(mapped == written);
        EXPECT_TRUE(decoded == written);
        kit::sound_release_all();
      }
    }
  }
}

// Through large pages a recording longer than the pages the kit holds at
// once reads as the file holds it whatever the order: front to back, back to
// front (every block copied again), jumping far ahead and back (each block
// one the kit's thread has not begun), and from two threads at once.
TEST_F(Mapping, LongRecordingReadsTheSameThroughLargePagesInAnyOrder) {
  kit::sound_limits().large_page_bytes = LARGE;
  constexpr long long FRAMES = 32'000'000;  // 128 MB: twice what is held
  const std::vector<short> written = pattern16(FRAMES, 2);
  write_sound(dir + "/1.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, written);
  const int handle = LoadSoundIntoMemory("1.wav");
  ASSERT_GE(handle, 0);
  ASSERT_NE(last_log_line().find(THROUGH_LARGE_PAGES), std::string::npos) << last_log_line();
  const auto* samples = static_cast<const short*>(GetSoundSampleBuffer(handle));
  const long long n = 2 * FRAMES;
  const auto same = [&](long long from, long long to) {
    to = std::min(to, n);
    return from >= to || std::equal(samples + from, samples + to, written.begin() + from);
  };
  EXPECT_TRUE(same(0, n));
  constexpr long long STEP = 1 << 19;
  bool backwards = true;
  for (long long to = n; to > 0; to -= STEP) backwards = backwards && same(std::max(0LL, to - STEP), to);
  EXPECT_TRUE(backwards);
  constexpr long long BLOCK = 4 << 20;  // samples in one of the kit's blocks
  bool jumping = true;
  for (long long start = 0; start < 5; ++start)
    for (long long b = start; b * BLOCK < n; b += 5) jumping = jumping && same(b * BLOCK, (b + 1) * BLOCK);
  EXPECT_TRUE(jumping);
  bool other_half = false;
  std::thread other([&] { other_half = same(n / 2, n); });
  const bool first_half = same(0, n / 2);
  other.join();
  EXPECT_TRUE(first_half);
  EXPECT_TRUE(other_half);
}

TEST_F(Mapping, ReleaseUnmapsTheFile) {
  write_sound(dir + "/1.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, pattern16(5000, 1));
  const int handle = LoadSoundIntoMemory("1.wav");
  ASSERT_GE(handle, 0);
  EXPECT_TRUE(file_is_mapped(dir + "/1.wav"));
  kit::sound_release_all();
  EXPECT_FALSE(file_is_mapped(dir + "/1.wav"));
}

// A RIFF file past 4 GiB (sparse: zeros but for the last frames) whose
// 32-bit sizes were written modulo 2^32, or as 0xFFFFFFFF, by a streaming
// writer: the data runs to the end of the file, and it is still mapped.
TEST_F(Mapping, DataPast4GiBRunsToTheEndOfTheFile) {
  constexpr std::uint64_t FOUR_GIB = std::uint64_t{1} << 32;
  const std::vector<short> last = pattern16(1000, 2);
  const std::uint64_t data_bytes = FOUR_GIB + 2 * 4000;
  for (std::uint32_t declared : {static_cast<std::uint32_t>(data_bytes), 0xFFFFFFFFu}) {
    const Bytes header = hand_wave(WaveFields{}, declared, {});
    {
      std::ofstream out(dir + "/1.wav", std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
      out.seekp(static_cast<std::streamoff>(header.size() + data_bytes - 4000));
      const Bytes tail = le_samples(last);
      out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    }
    const int handle = LoadSoundIntoMemory("1.wav");
    const std::string line = last_log_line();
    ASSERT_GE(handle, 0) << line;
    EXPECT_NE(line.find("mapped from the file"), std::string::npos) << line;
    EXPECT_NE(line.find("runs to the end of the file"), std::string::npos) << line;
    const long long frames = GetSoundFrameCount(handle);
    ASSERT_EQ(frames, static_cast<long long>(data_bytes / 4));
    const auto* samples = static_cast<const short*>(GetSoundSampleBuffer(handle));
    const std::vector<short> got(samples + 2 * (frames - 1000), samples + 2 * frames);
    EXPECT_TRUE(got == last);
    kit::sound_release_all();
  }
}

// Another program rewrites or shortens the mapped file while its frames are
// read: what the file still holds reads as it now is, the rest as silence,
// and the kit says so once, at its next operation.
TEST_F(Mapping, FileShortenedWhileMappedReadsAsSilenceAndIsReportedOnce) {
  const long long FRAMES = 200000;
  struct Rewrite {
    const char* name;
    long long frames_left;  // of the new content, a pattern of its own
  };
  for (const Rewrite& rewrite : {Rewrite{"truncated to nothing", -1}, Rewrite{"copied over, shorter", 30000},
                                 Rewrite{"copied over, header only", 0}})
  for (std::size_t large_from : {PLAIN, LARGE}) {
    SCOPED_TRACE(rewrite.name + std::string(large_from == LARGE ? " through large pages" : ""));
    kit::sound_limits().large_page_bytes = large_from;
    struct sigaction before {}, before_segv {};
    sigaction(SIGBUS, nullptr, &before);
    sigaction(SIGSEGV, nullptr, &before_segv);
    write_sound(dir + "/1.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, pattern16(FRAMES, 2));
    const int handle = LoadSoundIntoMemory("1.wav");
    ASSERT_GE(handle, 0);
    ASSERT_NE(last_log_line().find("mapped from the file"), std::string::npos) << last_log_line();
    std::vector<short> now(static_cast<std::size_t>(2 * FRAMES), 0);
    if (rewrite.frames_left < 0) {
      ASSERT_EQ(truncate((dir + "/1.wav").c_str(), 0), 0);
    } else {
      // As cp does it: the same file, truncated, then written anew.
      std::vector<short> other = pattern16(rewrite.frames_left + 1, 2);
      other.erase(other.begin(), other.begin() + 2);
      write_sound(dir + "/new.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, other);
      const Bytes bytes = read_bytes(dir + "/new.wav");
      std::ofstream out(dir + "/1.wav", std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      std::copy(other.begin(), other.end(), now.begin());
    }
    testing::internal::CaptureStderr();
    EXPECT_TRUE(frames_of(handle) == now);
    EXPECT_EQ(GetSoundFrameCount(handle), FRAMES);
    EXPECT_EQ(GetSoundFrameCount(handle), FRAMES);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "spectrogram: \"1.wav\" changed while it was shown: frames past its new end read as "
                   "silence (see Log.txt)\n");
    EXPECT_EQ(last_log_line(), "Sound \"1.wav\" changed while it was shown: frames past its new end read as silence");
    kit::sound_release_all();
    // The SIGBUS action of before is back.
    struct sigaction after {};
    sigaction(SIGBUS, nullptr, &after);
    EXPECT_EQ(after.sa_flags & SA_SIGINFO, before.sa_flags & SA_SIGINFO);
    EXPECT_EQ(reinterpret_cast<void*>(after.sa_handler), reinterpret_cast<void*>(before.sa_handler));
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_flags & SA_SIGINFO, before_segv.sa_flags & SA_SIGINFO);
    EXPECT_EQ(reinterpret_cast<void*>(after.sa_handler), reinterpret_cast<void*>(before_segv.sa_handler));
  }
}

// The frames are read-only through large pages as through the mapping: a
// write ends the program, before or after the frames there were read, and so
// does any other invalid access while the recording is held.
TEST_F(Mapping, WritesAndOtherFaultsStillEndTheProgramThroughLargePages) {
  write_sound(dir + "/1.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, pattern16(5000, 2));
  struct Access {
    const char* name;
    void (*touch)(volatile short* samples);
  };
  for (const Access& access : {Access{"write before reading", [](volatile short* s) { s[100] = 1; }},
                               Access{"write after reading", [](volatile short* s) { s[100] = static_cast<short>(s[100] + 1); }},
                               Access{"a page of no one's", [](volatile short*) {
                                 void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                                 (void)*static_cast<volatile int*>(page);
                               }}}) {
    SCOPED_TRACE(access.name);
    EXPECT_EXIT(
        {
          kit::sound_limits().large_page_bytes = LARGE;
          const int handle = LoadSoundIntoMemory("1.wav");
          if (handle < 0) std::_Exit(3);
          access.touch(const_cast<short*>(static_cast<const short*>(GetSoundSampleBuffer(handle))));
          std::_Exit(0);
        },
        [](int status) { return WIFSIGNALED(status); }, "");
  }
}

// A SIGBUS from a mapping that is not the kit's still ends the program.
TEST_F(Mapping, OtherSigbusStillEndsTheProgram) {
  write_sound(dir + "/1.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, pattern16(5000, 1));
  write_bytes(dir + "/other.bin", Bytes(3 * 4096, 7));
  EXPECT_EXIT(
      {
        if (LoadSoundIntoMemory("1.wav") < 0) std::_Exit(3);
        const int fd = open("other.bin", O_RDONLY);
        auto* other = static_cast<volatile unsigned char*>(mmap(nullptr, 3 * 4096, PROT_READ, MAP_SHARED, fd, 0));
        if (ftruncate(open("other.bin", O_RDWR), 0) != 0) std::_Exit(4);
        (void)other[2 * 4096];
        std::_Exit(0);
      },
      [](int status) { return WIFSIGNALED(status); }, "");
}

// The kit's own bound is what a signed 32-bit frame count holds: a mono
// recording of INT32_MAX frames (sparse, the data running to the end of the
// file) is mapped whole, one frame more is refused as too long.
TEST_F(Mapping, FrameBoundIsWhatA32BitCountHolds) {
  WaveFields mono;
  mono.channels = 1;
  const Bytes header = hand_wave(mono, 0xFFFFFFFFu, {});
  for (const long long frames : {static_cast<long long>(INT32_MAX), INT32_MAX + 1LL}) {
    write_bytes(dir + "/1.wav", header);
    ASSERT_EQ(truncate((dir + "/1.wav").c_str(), static_cast<off_t>(header.size() + 2 * frames)), 0);
    const int handle = LoadSoundIntoMemory("1.wav");
    const std::string line = last_log_line();
    if (frames == INT32_MAX) {
      ASSERT_GE(handle, 0) << line;
      EXPECT_EQ(GetSoundFrameCount(handle), frames);
      EXPECT_NE(line.find("mapped from the file"), std::string::npos) << line;
    } else {
      EXPECT_LT(handle, 0);
      EXPECT_NE(line.find("too long"), std::string::npos) << line;
    }
    kit::sound_release_all();
  }
}

struct Fallback {
  const char* name;
  std::function<std::vector<short>(const std::string& path)> make;  // the frames expected
  const char* reason;
};
void PrintTo(const Fallback& f, std::ostream* os) { *os << f.name; }

const Fallback FALLBACKS[] = {
    {"odd_offset",
     [](const std::string& path) {
       std::vector<short> s = pattern16(1000, 1);
       write_bytes(path, rf64_with_odd_data_offset(s, 8000));
       return s;
     },
     "not mapped: the data chunk starts at the odd offset 91"},
    {"truncated_data_chunk",
     [](const std::string& path) {
       std::vector<short> s = pattern16(300, 2);
       write_bytes(path, hand_wave(WaveFields{}, 4000, le_samples(s)));
       return s;
     },
     "not mapped: the data chunk is longer than the file"},
    {"extensible_16bit",
     [](const std::string& path) {
       std::vector<short> s = pattern16(1000, 2);
       write_sound(path, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 8000, s);
       return s;
     },
     "not mapped: WAVE_FORMAT_EXTENSIBLE"},
};

class FallbackCase : public Mapping, public ::testing::WithParamInterface<Fallback> {};

TEST_P(FallbackCase, DecodesAndSaysWhy) {
  const std::vector<short> want = GetParam().make(dir + "/1.wav");
  const int handle = LoadSoundIntoMemory("1.wav");
  const std::string line = last_log_line();
  ASSERT_GE(handle, 0) << line;
  EXPECT_NE(line.find(GetParam().reason), std::string::npos) << line;
  EXPECT_TRUE(frames_of(handle) == want);
}

INSTANTIATE_TEST_SUITE_P(Mapping, FallbackCase, ::testing::ValuesIn(FALLBACKS),
                         [](const ::testing::TestParamInfo<Fallback>& info) { return info.param.name; });

}  // namespace
}  // namespace sound_test
