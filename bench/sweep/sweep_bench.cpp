// The whole program path, WinMain on the headless kit (presents do not wait),
// on recordings the benchmark writes: per recording the time to the first
// present, the median and worst CPU time of a column (thread CPU time between
// two presents), the sweep's wall time from the first to the final present,
// and the peak anonymous resident memory (RssAnon, sampled at every present).
//
//   sweep_bench_main [--dir DIR] [--columns N] [--repeat R] [SECONDSxCHANNELS | FILE ...]
//
// Default recordings: 60x1 60x2 3600x1 3600x2 25200x1 25200x2, 44.1 kHz.
// A FILE argument (any format the kit decodes) is used as it is, linked as
// 1.wav; for it the row also gives the time ffmpeg takes to decode it on one
// thread ("ffmpeg -threads 1 -i FILE -f null -"), when ffmpeg is installed.
// --columns N stops each sweep with Escape after N columns (0: the whole
// sweep); "--columns 1" times start to first presented column. Each run
// happens in a child process, so that memory figures are those of one run;
// a written recording is deleted after its runs.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_recording.h"
#include "kit/headless.h"
#include "kit/kit.h"

namespace {

constexpr int RATE = 44100;

double clock_seconds(clockid_t id) {
  timespec t;
  clock_gettime(id, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

long rss_anon_kb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "RssAnon:", 8) == 0) kb = std::atol(line + 8);
  }
  std::fclose(f);
  return kb;
}

double thread_sys_seconds() {
  rusage u;
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_stime.tv_sec) + u.ru_stime.tv_usec * 1e-6;
}

struct Present {
  double sys;      // thread system time (page faults of the mapping, mostly)
  double cpu_in;   // thread CPU time when the present reached the sink
  double cpu_out;  // and when the sink was done (its own work excluded)
  double wall;
};

struct Case {
  long long seconds;
  int channels;
  std::string file = {};  // an existing recording instead of a written one
};

// Wall time of ffmpeg decoding `file` on one thread, or -1.
double ffmpeg_floor_seconds(const std::string& file) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return -1;
  const std::string command =
      "ffmpeg -nostdin -v error -threads 1 -i '" + file + "' -f null - >/dev/null 2>&1";
  const double start = clock_seconds(CLOCK_MONOTONIC);
  if (std::system(command.c_str()) != 0) return -1;
  return clock_seconds(CLOCK_MONOTONIC) - start;
}

std::string case_name(const Case& c) {
  if (c.file.empty()) return std::to_string(c.seconds) + "x" + std::to_string(c.channels);
  const std::size_t slash = c.file.rfind('/');
  return slash == std::string::npos ? c.file : c.file.substr(slash + 1);
}

// How the kit loaded the recording, from its log line.
std::string load_path() {
  std::ifstream log("Log.txt");
  std::string line;
  while (std::getline(log, line)) {
    if (line.find("Sound \"1.wav\" loaded") == std::string::npos) continue;
    if (line.find("mapped") != std::string::npos) return "mapped";
    return "decoded";
  }
  return "?";
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * (v.size() - 1) + 0.5)];
}

// Runs WinMain once in the current directory and prints one row.
int measure_run(const Case& c, long columns, double floor_s) {
  std::vector<Present> presents;
  presents.reserve(1400);
  long peak_kb = rss_anon_kb();
  // Decoding happens before the first present: until then a second thread
  // samples the memory every 2 ms; afterwards the presents do.
  std::atomic<bool> presented{false};
  std::atomic<long> load_peak_kb{peak_kb};
  std::thread sampler([&] {
    while (!presented.load()) {
      const long kb = rss_anon_kb();
      if (kb > load_peak_kb.load()) load_peak_kb.store(kb);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  kit_headless::set_frame_sink([&](const kit_headless::Frame&) {
    presented.store(true);
    Present p{thread_sys_seconds(), clock_seconds(CLOCK_THREAD_CPUTIME_ID), 0,
              clock_seconds(CLOCK_MONOTONIC)};
    peak_kb = std::max(peak_kb, rss_anon_kb());
    p.cpu_out = clock_seconds(CLOCK_THREAD_CPUTIME_ID);
    presents.push_back(p);
  });
  // Present 0 is the static picture; after column N's present N + 1 have been made.
  if (columns > 0) kit_headless::script_key(KIT_KEY_ESCAPE, columns + 1, 1L << 40);
  const double start = clock_seconds(CLOCK_MONOTONIC);
  const int rc = WinMain(nullptr, nullptr, nullptr, 0);
  presented.store(true);
  sampler.join();
  peak_kb = std::max({peak_kb, rss_anon_kb(), load_peak_kb.load()});
  if (rc != 0 || presents.size() < 3) {
    std::fprintf(stderr, "sweep_bench: the run ended with %d after %zu presents\n", rc,
                 presents.size());
    return 1;
  }
  // Columns: the intervals between present 0 and the last column's present.
  std::vector<double> column_ms;
  for (std::size_t i = 1; i + 1 < presents.size(); ++i) {
    column_ms.push_back((presents[i].cpu_in - presents[i - 1].cpu_out) * 1e3);
  }
  const double sys_s = presents[presents.size() - 2].sys - presents.front().sys;
  const auto worst = std::max_element(column_ms.begin(), column_ms.end());
  std::printf("%11s  %-7s %7zu  %9.1f  %9.3f  %9.3f  %9.3f  %8ld  %9.2f  %9.2f  %9.1f  %9s\n",
              case_name(c).c_str(), load_path().c_str(), column_ms.size(),
              (presents.front().wall - start) * 1e3, percentile(column_ms, 0.5),
              percentile(column_ms, 0.99), *worst, static_cast<long>(worst - column_ms.begin()), sys_s,
              presents.back().wall - presents.front().wall, peak_kb / 1024.0,
              floor_s < 0 ? "-" : std::to_string(floor_s).substr(0, 6).c_str());
  std::fflush(stdout);
  return 0;
}

bool parse_case(const char* s, Case& c) {
  char x = 0;
  return std::sscanf(s, "%lld%c%d", &c.seconds, &x, &c.channels) == 3 && x == 'x' &&
         c.seconds > 0 && (c.channels == 1 || c.channels == 2);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir_root = "/tmp";
  long columns = 0;
  int repeat = 1;
  std::vector<Case> cases;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    Case c{};
    if (a == "--dir" && i + 1 < argc) {
      dir_root = argv[++i];
    } else if (a == "--columns" && i + 1 < argc) {
      columns = std::atol(argv[++i]);
    } else if (a == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (parse_case(argv[i], c)) {
      cases.push_back(c);
    } else if (a.size() > 0 && access(a.c_str(), R_OK) == 0) {
      c.file = a[0] == '/' ? a : std::filesystem::absolute(a).string();
      cases.push_back(c);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--dir DIR] [--columns N] [--repeat R] [SECONDSxCHANNELS | FILE ...]\n",
                   argv[0]);
      return 2;
    }
  }
  if (cases.empty()) cases = {{60, 1}, {60, 2}, {3600, 1}, {3600, 2}, {25200, 1}, {25200, 2}};

  std::printf("# written recordings: 44.1 kHz 16-bit WAV; columns: %s\n",
              columns > 0 ? (std::to_string(columns) + " (then Escape)").c_str() : "all");
  std::printf("%11s  %-7s %7s  %9s  %9s  %9s  %9s  %8s  %9s  %9s  %9s  %9s\n", "recording",
              "load", "columns", "first ms", "median ms", "p99 ms", "worst ms", "worst at",
              "sys s", "sweep s", "RssAnon MB", "ffmpeg s");
  std::fflush(stdout);
  int failures = 0;
  for (const Case& c : cases) {
    std::string dir = dir_root + "/sweep_bench.XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
      std::perror("sweep_bench: mkdtemp");
      return 1;
    }
    const std::string wav = dir + "/1.wav";
    const bool ready = c.file.empty() ? write_bench_recording(wav, c.seconds, c.channels, RATE)
                                      : symlink(c.file.c_str(), wav.c_str()) == 0;
    if (!ready) {
      ++failures;
    } else {
      const double floor_s = c.file.empty() ? -1 : ffmpeg_floor_seconds(c.file);
      for (int r = 0; r < repeat; ++r) {
        const pid_t pid = fork();
        if (pid == 0) {
          if (chdir(dir.c_str()) != 0) _exit(1);
          _exit(measure_run(c, columns, floor_s));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
      }
    }
    unlink(wav.c_str());
    unlink((dir + "/Log.txt").c_str());
    rmdir(dir.c_str());
  }
  return failures == 0 ? 0 : 1;
}
