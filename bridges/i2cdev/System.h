#pragma once
// The operating-system calls the bridge makes, in one place: the real ones by
// default (PosixSystem.cpp), a test double that plays adapter and wall in the
// test build of the library.

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>

namespace i2cdev {

class System {
 public:
  virtual ~System() = default;
  // As open(2), fstat(2), ioctl(2), close(2): -1 with errno set on failure.
  virtual int open(const char* path, int flags) = 0;
  virtual int fstat(int fd, struct stat* status) = 0;
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual int close(int fd) = 0;
  // nullptr when unset.
  virtual const char* getenv(const char* name) = 0;
  // A small text file whole; nullopt when it cannot be read.
  virtual std::optional<std::string> readFile(const std::string& path) = 0;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual void sleepFor(std::chrono::microseconds duration) = 0;
};

// The process's system, defined by the library build that links it.
System& TheSystem();

}  // namespace i2cdev
