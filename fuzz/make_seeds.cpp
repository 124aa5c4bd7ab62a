// Writes one short recording per decoding path into a folder: the seeds
// that give the fuzzer valid structure to mutate.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

namespace {
void write_seed(const std::string& path, int format, int channels, int rate, int frames);
std::vector<unsigned char> read_all(const std::string& path);
void write_all(const std::string& path, const std::vector<unsigned char>& bytes);
std::size_t find_data_size(const std::vector<unsigned char>& b);
}  // namespace

// Takes exactly one argument, the output folder, and exits with 2 otherwise; it writes the
// libsndfile seeds first, because the malformed WAV variants and the truncated copies are made by
// reading some of those files back.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  struct Seed {
    const char* name;
    int format;
    int channels;
    int rate;
    int frames;
  };
  const Seed seeds[] = {
      {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, 64},
      {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 8000, 64},
      {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 64},
      {"wavex.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 3, 8000, 64},
      {"rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 8000, 64},
      {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 8000, 600},
      {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000, 64},
      {"flac.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 8000, 600},
      {"aiff.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 8000, 64},
      {"w64.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 1, 8000, 64},
      {"caf.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, 8000, 64},
      {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 8000, 2000},
      {"opus.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 1, 8000, 2000},
  };
  // A seed that libsndfile cannot write is only reported, and the loop goes on with the next one.
  for (const Seed& s : seeds) write_seed(std::string(argv[1]) + "/" + s.name, s.format, s.channels, s.rate, s.frames);
  const std::string folder = argv[1];
  write_seed(folder + "/mp3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 8000, 2000);
  // Headers a streaming writer left unfinished, a second data chunk, and
  // files cut part-way.
  std::vector<unsigned char> wav = read_all(folder + "/pcm16.wav");
  // The vector is taken by value, so each call patches a copy and wav stays unchanged; the bytes
  // go in little-endian, so v = 0x11223344 at offset at gives 44 33 22 11.
  auto set32 = [](std::vector<unsigned char> b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    return b;
  };
  // A result of 0 means no data chunk was found, for example because pcm16.wav is missing and
  // read_all gave an empty vector; the three WAV variants are then skipped.
  const std::size_t data_size_at = find_data_size(wav);
  if (data_size_at) {
    // The inner set32 writes the RIFF size at offset 4, and the outer one writes the data chunk's
    // size.
    write_all(folder + "/wav_data_size_0.wav", set32(set32(wav, 4, 0), data_size_at, 0));
    write_all(folder + "/wav_sizes_ffffffff.wav", set32(set32(wav, 4, 0xFFFFFFFFu), data_size_at, 0xFFFFFFFFu));
    std::vector<unsigned char> two = wav;
    // A whole chunk: the tag, a size of 4 in little-endian, then four payload bytes.
    const unsigned char second[] = {'d', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4};
    two.insert(two.end(), second, second + sizeof second);
    write_all(folder + "/wav_two_data_chunks.wav", two);
  }
  for (const char* name : {"vorbis.ogg", "opus.opus", "mp3.mp3", "flac.flac"}) {
    std::vector<unsigned char> b = read_all(folder + "/" + name);
    // The integer division keeps two thirds rounded down: 900 bytes become 600. A file that could
    // not be read gives an empty cut file.
    b.resize(b.size() * 2 / 3);
    write_all(folder + "/cut_" + std::string(name), b);
  }
  return 0;
}

namespace {

// When sf_open fails, the cause is printed and no file is written. Each interleaved sample i holds
// 12000 * sin(0.05 * i), so every channel gets its own points of one sine.
void write_seed(const std::string& path, int format, int channels, int rate, int frames) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!out) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
    return;
  }
  std::vector<short> samples(static_cast<std::size_t>(frames * channels));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<short>(12000 * std::sin(0.05 * static_cast<double>(i)));
  sf_writef_short(out, samples.data(), frames);
  sf_close(out);
}

std::vector<unsigned char> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses stop the first argument from being parsed as a function declaration. An
  // unopened stream yields an empty vector.
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_all(const std::string& path, const std::vector<unsigned char>& bytes) {
  // The temporary stream is flushed and closed at the end of this statement.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Where the data chunk's size field lies in a plain RIFF file; 0 if nowhere.
std::size_t find_data_size(const std::vector<unsigned char>& b) {
  // The walk starts after the 12-byte RIFF header. Each chunk has an 8-byte header of tag and
  // little-endian size, and an odd size is padded by one byte, so a fmt chunk of size 16 at offset
  // 12 puts the next chunk at 36. The walk stops when fewer than 8 bytes remain.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | static_cast<std::uint32_t>(b[at + 7]) << 24;
    if (std::memcmp(&b[at], "data", 4) == 0) return at + 4;
    at += 8 + size + (size & 1);
  }
  return 0;
}

}  // namespace
