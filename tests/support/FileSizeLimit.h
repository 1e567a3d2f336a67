#pragma once
// A disk that takes no more: while one of these lives, every write that would
// grow a file of this process past `bytes` fails (EFBIG), as on a full disk.
// Linux only; elsewhere supported() is false and the test skips.

#if !defined(_WIN32)
#include <sys/resource.h>

#include <csignal>
#endif

namespace walltest {

class FileSizeLimit {
 public:
#if !defined(_WIN32)
  explicit FileSizeLimit(rlim_t bytes) {
    // Without this the system would end the process at the first refused write.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    supported_ = getrlimit(RLIMIT_FSIZE, &previous_) == 0;
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    supported_ = supported_ && setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    if (supported_) setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
#else
  explicit FileSizeLimit(unsigned long) {}
#endif
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool supported() const { return supported_; }

 private:
  bool supported_ = false;
#if !defined(_WIN32)
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
#endif
};

}  // namespace walltest
