// One table of recordings: what each format delivers, and the one log line
// that every load writes, failures included.
#include <kit/kit.h>
#include <sound/sound_table.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>

#include "sound_fixture.h"

namespace sound_test {
namespace {

constexpr int RATE = 44100;
// Every exact case writes 3000 frames per channel at 44100 Hz.
constexpr long long FRAMES = 3000;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Float input and what the kit delivers for it: full scale 1.0 is 32768,
// clipped to the 16-bit range, NaN 0, rounding to nearest even.
const std::vector<std::pair<float, short>> FLOAT_VALUES = {
    {0.5f, 16384},       {-0.5f, -16384},     {1.0f, 32767},         {-1.0f, -32768},
    {1.5f, 32767},       {-1.5f, -32768},     {NaN, 0},              {Inf, 32767},
    {-Inf, -32768},      {1e10f, 32767},      {-1e10f, -32768},      {12345.0f / 32768, 12345},
    {0.999999f, 32767},  {1.0f / 65536, 0},   {3.0f / 65536, 2},     {-3.0f / 65536, -2},
    {100.0f, 32767},     {0.0f, 0},           {-32767.0f / 32768, -32767}};

// The expected outcome of one load. When loads is false only the log is checked. Every success
// must report 16 bits and is_float 0, while channels and rate come from here.
struct Expect {
  bool loads = true;
  int channels = 0;
  int rate = 0;
  // A value of -1 makes the test compare against frames_near within frames_within instead of an
  // exact count.
  long long frames = 0;         // -1: check `frames_near` instead
  long long frames_near = 0;    // lossy formats: within frames_within (1%)
  double frames_within = 0.01;
  std::vector<short> samples;   // exact frames, when not empty
  // Each delivered channel must put more than 95% of its power at its own tone, as measured by
  // tone_share.
  bool tones = false;           // a lossy copy of tones(): check each channel's tone
  // Every substring must occur in the last log line.
  std::vector<std::string> log; // substrings of the log line
};

// make writes the file at the path it receives and returns the expectation. limits are copied into
// kit::sound_limits() before the load, and apply_limits turns a non-default limit into a failure.
struct Case {
  const char* name;
  const char* file_name;
  std::function<Expect(const std::string& path)> make;
  kit::SoundLimits limits = {};
};
// gtest prints a parameter by its name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Frames are derived from the sample count: 6000 stereo samples give 3000 frames.
Expect exact(int channels, int rate, std::vector<short> samples, std::vector<std::string> log) {
  Expect e;
  e.channels = channels;
  e.rate = rate;
  e.frames = static_cast<long long>(samples.size()) / channels;
  e.samples = std::move(samples);
  e.log = std::move(log);
  return e;
}

Expect failure(std::vector<std::string> log) {
  Expect e;
  e.loads = false;
  e.log = std::move(log);
  return e;
}

// The lambda captures by copy, so format, channels and log outlive the call that built the table
// entry.
std::function<Expect(const std::string&)> written16(int format, int channels,
                                                     std::vector<std::string> log) {
  return [=](const std::string& path) {
    std::vector<short> s = pattern16(FRAMES, channels);
    write_sound(path, format, channels, RATE, s);
    return exact(channels, RATE, s, log);
  };
}

// Writes one second at the source rate and scales the expected frames to the delivered rate: a
// 24000 Hz Opus source delivered at 48000 gives 24000*48000/24000 = 48000 frames, within 1%.
std::function<Expect(const std::string&)> lossy(int format, int channels, int rate,
                                                int delivered_rate, const char* log) {
  return [=](const std::string& path) {
    const long long frames = rate;  // one second
    write_sound(path, format, channels, rate, tones(frames, channels, rate));
    Expect e;
    e.channels = channels;
    e.rate = delivered_rate;
    e.frames = -1;
    e.frames_near = frames * delivered_rate / rate;
    e.tones = true;
    e.log = {log};
    return e;
  };
}

// Written as 32-bit integers; read back as the top 16 bits (a right shift).
std::function<Expect(const std::string&)> wide_integer(int subtype) {
  // A fixed-seed linear congruential sequence gives the same 32-bit values every run. For 24-bit
  // files the low byte is cleared so each value fits 24 bits exactly. The expected sample is the
  // signed shift by 16, so 0x12345600 gives 0x1234.
  return [=](const std::string& path) {
    std::vector<int> wide(FRAMES * 2);
    std::vector<short> want(wide.size());
    std::uint32_t state = 99;
    for (std::size_t i = 0; i < wide.size(); ++i) {
      state = state * 1664525u + 1013904223u;
      wide[i] = static_cast<int>(state & (subtype == SF_FORMAT_PCM_24 ? 0xFFFFFF00u : 0xFFFFFFFFu));
      want[i] = static_cast<short>(wide[i] >> 16);
    }
    write_sound(path, SF_FORMAT_WAV | subtype, 2, RATE, wide);
    return exact(2, RATE, want, {"decoded by libsndfile", "not mapped"});
  };
}

template <typename Real>
std::function<Expect(const std::string&)> floating(int subtype) {
  // One mono sample per table entry. For the double subtype the float values are widened
  // unchanged.
  return [=](const std::string& path) {
    std::vector<Real> in;
    std::vector<short> want;
    for (const auto& [x, y] : FLOAT_VALUES) in.push_back(static_cast<Real>(x)), want.push_back(y);
    write_sound(path, SF_FORMAT_WAV | subtype, 1, RATE, in);
    return exact(1, RATE, want, {"decoded by libsndfile", "float"});
  };
}

// The payload holds payload_bytes/2 mono pattern samples under a header that declares `declared`
// data bytes. A loading expectation without samples gets pattern16(frames*channels, 1). For
// truncated_data_chunk, 400 bytes hold 200 samples, and 100 stereo frames expect the same
// 200-sample sequence.
std::function<Expect(const std::string&)> hand_made(WaveFields f, std::uint32_t declared,
                                                    std::size_t payload_bytes, Expect e) {
  return [=](const std::string& path) {
    Bytes payload = le_samples(pattern16(static_cast<long long>(payload_bytes / 2), 1));
    write_bytes(path, hand_wave(f, declared, payload));
    Expect out = e;
    if (out.loads && out.samples.empty() && out.frames > 0)
      out.samples = pattern16(out.frames * out.channels, 1);
    return out;
  };
}

// Checks the frame count only; the samples are not compared.
Expect delivered(int channels, long long frames, std::vector<std::string> log) {
  Expect e;
  e.channels = channels;
  e.rate = RATE;
  e.frames = frames;
  e.log = std::move(log);
  return e;
}

// Two Ogg streams one after the other: a chain whose second link differs.
std::function<Expect(const std::string&)> chained(int codec, int rate, int delivered_rate) {
  // The two streams are written to .a and .b files, concatenated into the path and then removed.
  // Only the first, mono link of 3 seconds is expected back.
  return [=](const std::string& path) {
    // vorbisfile skips a link whose audio lies in a single page: 3 s is more.
    write_sound(path + ".a", SF_FORMAT_OGG | codec, 1, rate, tones(3 * rate, 1, rate));
    write_sound(path + ".b", SF_FORMAT_OGG | codec, 2, rate, tones(rate, 2, rate));
    Bytes all = read_bytes(path + ".a"), second = read_bytes(path + ".b");
    all.insert(all.end(), second.begin(), second.end());
    write_bytes(path, all);
    std::remove((path + ".a").c_str());
    std::remove((path + ".b").c_str());
    Expect e;
    e.channels = 1;
    e.rate = delivered_rate;
    e.frames = -1;
    e.frames_near = 3 * delivered_rate;
    e.tones = true;
    e.log = {"first stream only", "chained stream 2 has 2 channels"};
    return e;
  };
}

// The log is expected to quote the file's start with the newline escaped as \x0a and to call it
// text.
Expect text_file(const std::string& path) {
  write_bytes(path, Bytes{'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
  return failure({"not a recording the kit can decode", "\"Hello, world\\x0a\"", "looks like text"});
}

// Little-endian samples of 16 bits, or of 24 bits whose top 16 are `s`.
Bytes samples_as(std::uint16_t bits, const std::vector<short>& s) {
  // For 24 bits a zero byte comes first, so 0x1234 becomes 00 34 12 and its top 16 bits are the
  // sample.
  Bytes out;
  for (short v : s) {
    if (bits == 24) out.push_back(0);
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
  }
  return out;
}

// A second data chunk after the first, as some editors leave behind: the
// first one is the recording.
std::function<Expect(const std::string&)> two_data_chunks(std::uint16_t bits, const char* log) {
  // The first chunk holds 1200 stereo frames. The appended chunk declares 12 bytes and carries 12,
  // and only the first chunk is expected back: mapped at 16 bits, decoded at 24.
  return [=](const std::string& path) {
    WaveFields f;
    f.bits = bits;
    const std::vector<short> first = pattern16(1200, 2);
    const Bytes payload = samples_as(bits, first);
    Bytes b = hand_wave(f, static_cast<std::uint32_t>(payload.size()), payload);
    const Bytes second = {'d', 'a', 't', 'a', 12, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    b.insert(b.end(), second.begin(), second.end());
    write_bytes(path, b);
    return exact(2, RATE, first, {log});
  };
}

// A header that a streaming writer left unfinished: data size `declared`,
// RIFF size `riff`; `tail` bytes of a partial frame after the samples.
std::function<Expect(const std::string&)> streamed(std::uint16_t bits, std::uint32_t declared,
                                                   std::uint32_t riff, std::size_t tail,
                                                   std::vector<std::string> log) {
  // 900 stereo frames of 16 bits fill 3600 bytes, which is the size the 16-bit logs quote. tail
  // bytes of 0x55 follow as an incomplete frame.
  return [=](const std::string& path) {
    WaveFields f;
    f.bits = bits;
    const std::vector<short> s = pattern16(900, 2);
    Bytes payload = samples_as(bits, s);
    payload.insert(payload.end(), tail, 0x55);
    Bytes b = hand_wave(f, declared, payload);
    // Overwrites bytes 4 to 7, the RIFF chunk size, in little-endian order.
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<unsigned char>(riff >> (8 * i));
    write_bytes(path, b);
    return exact(2, RATE, s, log);
  };
}

// A lossy recording whose file was cut at `keep` of its length: what was
// decoded before the cut, and a note that the file ends early.
std::function<Expect(const std::string&)> cut(int format, int rate, double keep, const char* how) {
  // Twenty seconds of mono tone, truncated to `keep` of the file's bytes.
  return [=](const std::string& path) {
    constexpr int SECONDS = 20;
    // Long enough for many pages: a steady tone fills one in seconds.
    write_sound(path, format, 1, rate, tones(SECONDS * rate, 1, rate));
    Bytes b = read_bytes(path);
    b.resize(static_cast<std::size_t>(static_cast<double>(b.size()) * keep));
    write_bytes(path, b);
    Expect e;
    e.channels = 1;
    // Opus is always delivered at 48000 Hz. For Vorbis at 0.6 the expectation is 20*44100*0.6 =
    // 529200 frames, give or take 40%.
    e.rate = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? 48000 : rate;
    e.frames = -1;
    e.frames_near = static_cast<long long>(SECONDS * e.rate * keep);
    e.frames_within = 0.4;  // a page of a steady tone holds seconds
    e.tones = true;
    e.log = {"the file ends early", how};
    return e;
  };
}

const WaveFields STEREO16{};
WaveFields with_rate(std::uint32_t rate) {
  WaveFields f;
  f.sample_rate = rate;
  return f;
}
WaveFields with_channels(std::uint16_t channels) {
  WaveFields f;
  f.channels = channels;
  return f;
}

// Each name becomes a test name. Most files are called 1.wav whatever they hold, and the song.*
// cases give a mismatched extension.
const Case CASES[] = {
    {"wav16_mono", "1.wav", written16(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, {"mapped from the file"})},
    {"wav16_stereo", "1.wav", written16(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, {"mapped from the file"})},
    {"wav8", "1.wav",
     [](const std::string& path) {
       std::vector<short> s = pattern16(FRAMES, 1);
       // Clears the low byte so the expectation equals what an 8-bit file can return.
       for (short& v : s) v = static_cast<short>(v & ~0xFF);  // 8 bits hold the top byte
       write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, RATE, s);
       return exact(1, RATE, s, {"decoded by libsndfile", "not mapped: 8-bit samples"});
     }},
    {"wav24", "1.wav", wide_integer(SF_FORMAT_PCM_24)},
    {"wav32", "1.wav", wide_integer(SF_FORMAT_PCM_32)},
    {"wav_float", "1.wav", floating<float>(SF_FORMAT_FLOAT)},
    {"wav_double", "1.wav", floating<double>(SF_FORMAT_DOUBLE)},
    {"rf64", "1.wav", written16(SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, {"mapped", "RF64"})},
    {"wave_extensible", "1.wav",
     written16(SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, {"decoded by libsndfile", "not mapped: WAVE_FORMAT_EXTENSIBLE"})},
    {"flac", "1.wav", written16(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, {"decoded by libsndfile (FLAC"})},
    {"aiff", "1.wav", written16(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, {"decoded by libsndfile (AIFF"})},
    {"six_channels", "1.wav", written16(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, {"6 channels"})},
    {"zero_frames", "1.wav",
     [](const std::string& path) {
       // An empty recording must still load, with 0 frames and 2 channels.
       write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, RATE, std::vector<short>{});
       return delivered(2, 0, {"0 frames"});
     }},
    {"vorbis", "1.wav", lossy(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, RATE, RATE, "decoded by vorbisfile")},
    {"opus", "1.wav", lossy(SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000, 48000, "decoded by opusfile")},
    {"opus_24k_source", "1.wav", lossy(SF_FORMAT_OGG | SF_FORMAT_OPUS, 1, 24000, 48000, "48000 Hz")},
    {"mp3", "1.wav", lossy(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, RATE, RATE, "MPEG Layer III")},
    {"vorbis_cut", "1.wav", cut(SF_FORMAT_OGG | SF_FORMAT_VORBIS, RATE, 0.6, "its last Ogg page is cut short")},
    {"opus_cut", "1.wav", cut(SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 0.6, "its last Ogg page is cut short")},
    {"mp3_cut", "1.wav", cut(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, RATE, 0.6, "its last MPEG frame is cut short")},
    {"vorbis_chain", "1.wav", chained(SF_FORMAT_VORBIS, RATE, RATE)},
    {"opus_chain", "1.wav", chained(SF_FORMAT_OPUS, 48000, 48000)},
    {"flac_named_wav", "song.wav", written16(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, {"FLAC"})},
    {"wav_named_ogg", "song.ogg", written16(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, {"mapped"})},
    {"vorbis_named_flac", "song.flac", lossy(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, RATE, RATE, "vorbisfile")},
    {"truncated_data_chunk", "1.wav",
     hand_made(STEREO16, 40000, 400,
               delivered(2, 100, {"truncated: the data chunk promises 10000 frames, the file holds 100 frames",
                                  "not mapped: the data chunk is longer than the file"}))},
    {"absurd_data_size", "1.wav",
     hand_made(STEREO16, 0xFFFFFFF0u, 400, delivered(2, 100, {"truncated"}))},
    {"absurd_fmt_size", "1.wav",
     [](const std::string& path) {
       WaveFields f;
       // Only the fmt chunk size is made absurd; data declares and holds 400 bytes.
       f.fmt_size = 0xFFFFFFF0u;
       write_bytes(path, hand_wave(f, 400, Bytes(400)));
       return failure({"not loaded: it is damaged: libsndfile says"});
     }},
    {"two_data_chunks", "1.wav", two_data_chunks(16, "mapped from the file")},
    {"two_data_chunks_24bit", "1.wav", two_data_chunks(24, "decoded by libsndfile")},
    {"data_size_zero", "1.wav",
     streamed(16, 0, 0, 0, {"mapped from the file", "declares 0 bytes", "runs to the end of the file, 3600 bytes"})},
    {"data_size_zero_24bit", "1.wav",
     streamed(24, 0, 36, 0, {"decoded by libsndfile", "declares 0 bytes", "to the end of the file"})},
    {"sizes_of_a_stream", "1.wav",
     streamed(16, 0xFFFFFFFFu, 0xFFFFFFFFu, 3,
              {"mapped from the file", "declares 0xFFFFFFFF bytes", "3600 bytes (the last 3 bytes, less than a frame, left out)"})},
    {"sizes_of_a_stream_24bit", "1.wav",
     streamed(24, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, {"decoded by libsndfile", "0xFFFFFFFF bytes"})},
    {"no_channels", "1.wav", hand_made(with_channels(0), 400, 400, failure({"not loaded: it has no channels"}))},
    {"rate_zero", "1.wav", hand_made(with_rate(0), 400, 400, failure({"not loaded: its sample rate is 0 Hz"}))},
    {"rate_absurd", "1.wav",
     hand_made(with_rate(0xFFFFFFF0u), 400, 400, failure({"sample rate of 4294967280 Hz is absurd"}))},
    {"missing", "1.wav", [](const std::string&) { return failure({"\"1.wav\" not loaded: not found"}); }},
    {"empty", "1.wav",
     [](const std::string& path) {
       write_bytes(path, {});
       return failure({"not loaded: the file is empty"});
     }},
    {"one_byte", "1.wav",
     [](const std::string& path) {
       write_bytes(path, {0x07});
       return failure({"not a recording the kit can decode (it starts with \"\\x07\")"});
     }},
    {"text_named_wav", "1.wav", text_file},
    {"ogg_of_another_codec", "1.wav",
     [](const std::string& path) {
       // A 26-byte page header padded with zeros, one segment of 80 bytes, and a payload naming
       // another codec, padded to 27 + 1 + 80 = 108 bytes.
       Bytes page = {'O', 'g', 'g', 'S', 0, 2};
       page.resize(26, 0);
       page.push_back(1);   // one segment
       page.push_back(80);  // of 80 bytes
       const char speex[] = "Speex   1.2";
       page.insert(page.end(), speex, speex + sizeof speex);
       page.resize(27 + 1 + 80, 0);
       write_bytes(path, page);
       return failure({"not a recording the kit can decode (an Ogg stream whose first packet is neither"});
     }},
    {"pipe", "1.wav",
     [](const std::string& path) {
       mkfifo(path.c_str(), 0600);  // opening it for reading must not wait for a writer
       return failure({"not loaded: not a regular file: it is a pipe (FIFO)"});
     }},
    {"mp3_cut_after_its_first_frame", "1.wav",
     [](const std::string& path) {
       // One second of MP3, kept only up to its first 600 bytes.
       write_sound(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, RATE, tones(RATE, 1, RATE));
       Bytes b = read_bytes(path);
       b.resize(600);
       write_bytes(path, b);
       return failure({"not loaded: it is damaged or cut short"});
     }},
    {"directory", "1.wav",
     [](const std::string& path) {
       mkdir(path.c_str(), 0700);
       return failure({"not readable (Is a directory)"});
     }},
    {"too_long_mapped", "1.wav", written16(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, {}),
     kit::SoundLimits{FRAMES - 1, SIZE_MAX, true}},
    {"too_long_decoded", "1.wav", written16(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, {}),
     kit::SoundLimits{FRAMES - 1, SIZE_MAX, true}},
    {"out_of_memory", "1.wav", written16(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, {}),
     kit::SoundLimits{kit::SoundLimits{}.max_frames, 4 * (FRAMES - 1), true}},
};

// Cases made with a limit turn into failures with the matching cause.
Expect apply_limits(const Case& c, Expect e) {
  // The file is written first, so a limited case still loads real data. A changed max_frames
  // expects the too-long cause quoting the limit (2999 here, one under the 3000 written). A
  // max_bytes other than SIZE_MAX expects out of memory: 4*(3000-1) = 11996 bytes against 12000
  // needed for 3000 stereo 16-bit frames.
  if (c.limits.max_frames != kit::SoundLimits{}.max_frames)
    return failure({"not loaded: it is too long", std::to_string(c.limits.max_frames)});
  if (c.limits.max_bytes != SIZE_MAX) return failure({"not loaded: out of memory after"});
  return e;
}

// The share of a channel's power at its tone: a single-bin DFT over the
// middle of the recording against the power of all its samples there.
double tone_share(const std::vector<short>& s, int channels, int channel, int rate) {
  // Only the middle half, frames/4 to 3*frames/4, is measured. For a pure cosine of amplitude A at
  // the bin frequency, re is about A*n/2 and power about A*A*n/2, so the share is near 1.
  const long long frames = static_cast<long long>(s.size()) / channels;
  const long long from = frames / 4, to = frames * 3 / 4;
  double re = 0, im = 0, power = 0;
  for (long long i = from; i < to; ++i) {
    double x = s[static_cast<std::size_t>(i * channels + channel)];
    double phase = 2.0 * M_PI * tone_frequency(channel) * static_cast<double>(i) / rate;
    re += x * std::cos(phase);
    im += x * std::sin(phase);
    power += x * x;
  }
  const double n = static_cast<double>(to - from);
  // A silent channel has zero power and gets share 0 instead of a division by zero.
  return power > 0 ? 2.0 * (re * re + im * im) / n / power : 0.0;
}

// Combines the sound fixture with one Case as its parameter.
class LoadCase : public SoundTest, public ::testing::WithParamInterface<Case> {};

TEST_P(LoadCase, DeliversOrFailsWithOneLogLine) {
  const Case& c = GetParam();
  // The file is made and the expectation fixed before the limits are set, and stderr is captured
  // around the load alone.
  Expect e = apply_limits(c, c.make(dir + "/" + c.file_name));
  kit::sound_limits() = c.limits;
  testing::internal::CaptureStderr();
  const int handle = LoadSoundIntoMemory(c.file_name);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string line = last_log_line();
  for (const std::string& part : e.log) EXPECT_NE(line.find(part), std::string::npos) << line;
  // rfind from position 0 is a starts-with check: the line must begin with Sound, then the quoted
  // name, then a space.
  EXPECT_EQ(line.rfind("Sound \"" + std::string(c.file_name) + "\" ", 0), 0u) << line;
  if (!e.loads) {
    EXPECT_EQ(handle, -1);
    EXPECT_NE(line.find("not loaded"), std::string::npos) << line;
    // The same cause, in one line, for the user.
    EXPECT_EQ(err, "spectrogram: " + line.substr(6) + " (see Log.txt)\n");
    return;
  }
  // Decoders' own warnings go to the log, never to the user.
  EXPECT_EQ(err, "");
  bool cut_expected = false;
  // The early-end note must appear exactly when the expectation lists it, so a complete file never
  // reports it.
  for (const std::string& part : e.log) cut_expected |= part == "the file ends early";
  EXPECT_EQ(line.find("the file ends early") != std::string::npos, cut_expected) << line;
  ASSERT_GE(handle, 0) << line;
  int channels = -1, bits = -1, rate = -1, is_float = -1;
  ASSERT_EQ(QuerySoundFormat(handle, &channels, &bits, &rate, &is_float), 0);
  EXPECT_EQ(channels, e.channels);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(rate, e.rate);
  EXPECT_EQ(is_float, 0);
  const long long frames = GetSoundFrameCount(handle);
  ASSERT_NE(GetSoundSampleBuffer(handle), nullptr);
  if (e.frames >= 0) {
    EXPECT_EQ(frames, e.frames);
  } else {
    // The tolerance is frames_near times frames_within: 44100 * 0.01 = 441 frames for one second
    // of Vorbis.
    EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(e.frames_near), e.frames_near * e.frames_within);
  }
  const std::vector<short> got = frames_of(handle);
  if (!e.samples.empty()) {
    EXPECT_TRUE(got == e.samples) << "frames differ from what was written";
  }
  if (e.tones) {
    for (int ch = 0; ch < channels; ++ch)
      EXPECT_GT(tone_share(got, channels, ch, rate), 0.95) << "channel " << ch;
  }
}

// The lambda names each instance after Case::name, so the names must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, LoadCase, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace sound_test
