// Large temporary files are freed by a child process: while the caller lets
// go, the child still holds the files (so the freeing is not done here), it
// holds no pipe (so nobody reading the program's output waits for it), and
// it ends once the caller has let go (so the space comes back).
#include <fcntl.h>
#include <sound/child_release.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

struct Held {
  int file = -1;       // an unlinked temporary file, locked through this description
  int pipe_write = -1;  // a pipe's write end, as the program's output would be
  int pipe_read = -1;
  void* map = nullptr;
  // What drop found while the child still ran.
  bool file_locked_elsewhere = false;
  bool pipe_at_end = false;
  int other = -1;  // a second description of the file, to test the lock with
};

bool try_lock(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void drop(void* context) {
  Held& h = *static_cast<Held*>(context);
  h.other = open(("/proc/self/fd/" + std::to_string(h.file)).c_str(), O_RDWR | O_CLOEXEC);
  munmap(h.map, 4096);
  close(h.file);
  close(h.pipe_write);
  // The lock stays while another process holds the first description.
  h.file_locked_elsewhere = h.other >= 0 && !try_lock(h.other) && (errno == EAGAIN || errno == EACCES);
  char byte;
  h.pipe_at_end = read(h.pipe_read, &byte, 1) == 0;
}

TEST(ChildRelease, HoldsTheFilesButNoPipeUntilTheCallerHasLetGo) {
  Held h;
  const char* tmp = std::getenv("TMPDIR");
  h.file = open(tmp && *tmp ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(h.file, 0);
  ASSERT_EQ(ftruncate(h.file, 4096), 0);
  h.map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, h.file, 0);
  ASSERT_NE(h.map, MAP_FAILED);
  ASSERT_TRUE(try_lock(h.file));
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC | O_NONBLOCK), 0);
  h.pipe_read = p[0];
  h.pipe_write = p[1];

  EXPECT_GT(kit::release_in_child(drop, &h), 0);
  EXPECT_EQ(fcntl(h.file, F_GETFD), -1) << "drop ran here";
  EXPECT_TRUE(h.file_locked_elsewhere) << "the child holds the file while the caller lets go";
  EXPECT_TRUE(h.pipe_at_end) << "the child holds no pipe";
  // Then the child ends and the file goes with its lock.
  ASSERT_GE(h.other, 0);
  bool freed = false;
  for (int i = 0; i < 1000 && !freed; ++i) {
    freed = try_lock(h.other);
    if (!freed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(freed) << "the child never let go";
  close(h.other);
  close(h.pipe_read);
}

}  // namespace
