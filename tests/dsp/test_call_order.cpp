// The depth-first decomposition, linked against recording stand-ins for the
// stages and kernels: which blocks get which stage, in which order, with
// which twiddle level, and the split flags of tree_stage.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fft_internal.h"

namespace {

struct Call {
  std::string name;  // "a", "b" for the stages, the kernel's name otherwise
  long offset;       // first double of the block, from the array's start
  int n;             // block length in doubles
  long level;        // element of the table the routine was handed
};

struct Recorder {
  const double* array = nullptr;
  const double* table = nullptr;
  std::vector<Call> calls;
} rec;

void record(const char* name, int n, const double* a, const double* w) {
  rec.calls.push_back({name, static_cast<long>(a - rec.array), n, static_cast<long>(w - rec.table)});
}

// Runs `body` on an array of n doubles and a table of size nw, returning the
// calls it made.
template <class Body>
std::vector<Call> run(int n, int nw, Body body) {
  std::vector<double> a(n), w(nw);
  rec = {a.data(), w.data(), {}};
  body(a.data(), nw, w.data());
  return rec.calls;
}

std::string text(const Call& c) { return c.name + "@" + std::to_string(c.offset) + "/" + std::to_string(c.n); }

std::vector<std::string> texts(const std::vector<Call>& calls) {
  std::vector<std::string> out;
  for (const Call& c : calls) out.push_back(text(c));
  return out;
}

// Every routine gets the level the decomposition promises it.
void expect_levels(const std::vector<Call>& calls, int nw) {
  for (const Call& c : calls) {
    long want;
    if (c.name == "a")
      want = nw - c.n / 2;
    else if (c.name == "b")
      want = nw - c.n;
    else if (c.name == "kernel16_b")
      want = nw - 32;
    else
      want = nw - 8;
    ASSERT_EQ(c.level, want) << text(c);
  }
}

TEST(LeafBlock, RunsTheTwentyCallsInOrder) {
  struct Case {
    int n, split;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {512, 1, {"a@0/128",          "b@128/128",         "a@256/128",         "a@384/128",
                "kernel16_a@0/32",  "kernel16_a@64/32",  "kernel16_a@128/32", "kernel16_a@192/32",
                "kernel16_a@256/32", "kernel16_a@320/32", "kernel16_a@384/32", "kernel16_a@448/32",
                "kernel16_b@32/32", "kernel16_b@160/32", "kernel16_b@288/32", "kernel16_b@416/32",
                "kernel16_a@96/32", "kernel16_a@352/32", "kernel16_a@480/32", "kernel16_b@224/32"}},
      {512, 0, {"a@0/128",          "b@128/128",         "a@256/128",         "b@384/128",
                "kernel16_a@0/32",  "kernel16_a@64/32",  "kernel16_a@128/32", "kernel16_a@192/32",
                "kernel16_a@256/32", "kernel16_a@320/32", "kernel16_a@384/32", "kernel16_a@448/32",
                "kernel16_b@32/32", "kernel16_b@160/32", "kernel16_b@288/32", "kernel16_b@416/32",
                "kernel16_a@96/32", "kernel16_a@352/32", "kernel16_b@224/32", "kernel16_b@480/32"}},
      {256, 7, {"a@0/64",          "b@64/64",          "a@128/64",         "a@192/64",
                "kernel8_a@0/16",   "kernel8_a@32/16",  "kernel8_a@64/16",  "kernel8_a@96/16",
                "kernel8_a@128/16", "kernel8_a@160/16", "kernel8_a@192/16", "kernel8_a@224/16",
                "kernel8_b@16/16",  "kernel8_b@80/16",  "kernel8_b@144/16", "kernel8_b@208/16",
                "kernel8_a@48/16",  "kernel8_a@176/16", "kernel8_a@240/16", "kernel8_b@112/16"}},
      {256, 0, {"a@0/64",          "b@64/64",          "a@128/64",         "b@192/64",
                "kernel8_a@0/16",   "kernel8_a@32/16",  "kernel8_a@64/16",  "kernel8_a@96/16",
                "kernel8_a@128/16", "kernel8_a@160/16", "kernel8_a@192/16", "kernel8_a@224/16",
                "kernel8_b@16/16",  "kernel8_b@80/16",  "kernel8_b@144/16", "kernel8_b@208/16",
                "kernel8_a@48/16",  "kernel8_a@176/16", "kernel8_b@112/16", "kernel8_b@240/16"}},
  };
  for (const Case& c : cases) {
    const auto calls = run(c.n, 1024, [&](double* a, int nw, const double* w) { leaf_block(c.n, c.split, a, nw, w); });
    EXPECT_EQ(texts(calls), c.calls) << c.n << " flag " << c.split;
    expect_levels(calls, 1024);
  }
}

TEST(SmallBlock, OneKernelPerQuarter) {
  const auto c128 = run(128, 32, [](double* a, int nw, const double* w) { small_block(128, a, nw, w); });
  EXPECT_EQ(texts(c128), (std::vector<std::string>{"kernel16_a@0/32", "kernel16_a@64/32", "kernel16_b@32/32", "kernel16_a@96/32"}));
  expect_levels(c128, 32);
  const auto c64 = run(64, 16, [](double* a, int nw, const double* w) { small_block(64, a, nw, w); });
  EXPECT_EQ(texts(c64), (std::vector<std::string>{"kernel8_a@0/16", "kernel8_a@32/16", "kernel8_b@16/16", "kernel8_a@48/16"}));
  expect_levels(c64, 16);
}

TEST(TreeStage, SplitFlagsAndStagesForLeafNumbers) {
  // Flag of leaf k: its first non-zero base-4 digit d gives 1 for d = 1, 3.
  const std::map<int, int> listed = {{1, 1}, {3, 1}, {4, 1}, {5, 1}, {7, 1}, {12, 1}, {16, 1},
                                     {2, 0}, {6, 0}, {8, 0}, {10, 0}, {14, 0}, {32, 0}};
  const int leaf = 256, L = 256 * 64;
  for (int k = 1; k <= 32; k++) {
    const int j = L - k * leaf;
    int flag = -1;
    const auto calls = run(L, L / 4, [&](double* a, int nw, const double* w) { flag = tree_stage(leaf, j, k, a, nw, w); });
    int digit = k;
    int zeros = 0;
    while (digit % 4 == 0) digit /= 4, zeros++;
    EXPECT_EQ(flag, digit % 2) << k;
    if (listed.count(k)) {
      EXPECT_EQ(flag, listed.at(k)) << k;
    }
    // Stages on 4^zeros * leaf down to the leaf itself, all of the flag's kind
    // and all ending at j.
    ASSERT_EQ(calls.size(), std::size_t(zeros == 0 ? 1 : zeros + 1)) << k;
    int m = leaf << (2 * (zeros == 0 ? 0 : zeros));
    for (const Call& c : calls) {
      EXPECT_EQ(c.name, flag ? "a" : "b") << k;
      EXPECT_EQ(c.n, m) << k;
      EXPECT_EQ(c.offset + c.n, j) << k;
      m /= 4;
    }
    expect_levels(calls, L / 4);
  }
}

// Splits the walk into leaves: the stages of at least the leaf length that
// precede each leaf, and each leaf's split flag (the kind of the stage on its
// last quarter).
struct Walk {
  std::vector<std::vector<std::string>> before_leaf;
  std::vector<int> flags;
  std::map<std::string, int> count;  // by routine name, stages by "a/1024" etc.
};

Walk walk(int n, int leaf) {
  const auto calls = run(n, n / 4, [&](double* a, int nw, const double* w) { recursive_stages(n, a, nw, w); });
  expect_levels(calls, n / 4);
  Walk w;
  std::vector<std::string> pending;
  for (const Call& c : calls) {
    const bool stage = c.name == "a" || c.name == "b";
    w.count[stage ? c.name + "/" + std::to_string(c.n) : c.name]++;
    if (stage && c.n >= leaf) {
      pending.push_back(text(c));
      if (c.n == leaf) {
        w.before_leaf.push_back(pending);
        pending.clear();
      }
    }
    if (stage && c.n == leaf / 4 && (c.offset % leaf) == 3 * leaf / 4) w.flags.push_back(c.name == "a");
  }
  return w;
}

TEST(RecursiveStages, ViewersLengthFollowsTheWorkedWalk) {
  const Walk w = walk(4096, 256);
  const std::vector<std::vector<std::string>> expected = {
      {"a@3072/1024", "a@3840/256"}, {"a@3584/256"}, {"b@3328/256"}, {"a@3072/256"},
      {"a@2048/1024", "a@2816/256"}, {"a@2560/256"}, {"b@2304/256"}, {"a@2048/256"},
      {"b@1024/1024", "b@1792/256"}, {"a@1536/256"}, {"b@1280/256"}, {"a@1024/256"},
      {"a@0/1024", "a@768/256"},     {"a@512/256"},  {"b@256/256"},  {"a@0/256"}};
  EXPECT_EQ(w.before_leaf, expected);
  EXPECT_EQ(w.flags, (std::vector<int>{1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1}));
  const std::map<std::string, int> counts = {{"a/1024", 3}, {"b/1024", 1}, {"a/256", 11}, {"b/256", 5},
                                             {"a/64", 43},  {"b/64", 21},  {"kernel8_a", 171}, {"kernel8_b", 85}};
  EXPECT_EQ(w.count, counts);
}

TEST(RecursiveStages, DescentAndLeavesForOtherLengths) {
  const Walk w1024 = walk(1024, 256);
  EXPECT_EQ(w1024.before_leaf.front(), (std::vector<std::string>{"a@768/256"}));
  EXPECT_EQ(w1024.flags, (std::vector<int>{1, 1, 0, 1}));

  const Walk w2048 = walk(2048, 512);
  EXPECT_EQ(w2048.before_leaf.front(), (std::vector<std::string>{"a@1536/512"}));
  EXPECT_EQ(w2048.flags, (std::vector<int>{1, 1, 0, 1}));
  EXPECT_EQ(w2048.count.at("kernel16_a") + w2048.count.at("kernel16_b"), 64);

  const Walk w16384 = walk(16384, 256);
  ASSERT_EQ(w16384.before_leaf.size(), 64u);
  EXPECT_EQ(w16384.before_leaf[0], (std::vector<std::string>{"a@12288/4096", "a@15360/1024", "a@16128/256"}));
  EXPECT_EQ(w16384.before_leaf[16], (std::vector<std::string>{"a@8192/4096", "a@11264/1024", "a@12032/256"}));
  EXPECT_EQ(w16384.before_leaf[32], (std::vector<std::string>{"b@4096/4096", "b@7168/1024", "b@7936/256"}));
}

}  // namespace

// Recording stand-ins for the routines the decomposition calls.
void middle_stage_a(int n, double* a, const double* w) { record("a", n, a, w); }
void middle_stage_b(int n, double* a, const double* w) { record("b", n, a, w); }
void kernel16_a(double* a, const double* w) { record("kernel16_a", 32, a, w); }
void kernel16_b(double* a, const double* w) { record("kernel16_b", 32, a, w); }
void kernel8_a(double* a, const double* w) { record("kernel8_a", 16, a, w); }
void kernel8_b(double* a, const double* w) { record("kernel8_b", 16, a, w); }
// The two-block kernels as their two one-block calls.
template <void (*K)(double*, const double*)>
void both_blocks(double* a, double* b, const double* w) {
  K(a, w);
  K(b, w);
}
void kernel16_a_two(double* a, double* b, const double* w) { both_blocks<kernel16_a>(a, b, w); }
void kernel16_b_two(double* a, double* b, const double* w) { both_blocks<kernel16_b>(a, b, w); }
void kernel8_a_two(double* a, double* b, const double* w) { both_blocks<kernel8_a>(a, b, w); }
void kernel8_b_two(double* a, double* b, const double* w) { both_blocks<kernel8_b>(a, b, w); }
