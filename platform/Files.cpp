#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <system_error>
#include <utility>

#include "platform/FileSystemCalls.h"

namespace platform {
namespace {

constexpr char kReplacementEnd[] = ".new";
constexpr char kNameCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";  // one case: Windows folds it
constexpr int kNameLength = 8;
static_assert(kReplacementNameExtra == 1 + kNameLength + sizeof kReplacementEnd - 1);
// Names are random; a taken one is only met by chance, a run of them means
// something else stands in the way.
constexpr int kNameAttempts = 16;

std::uint64_t RandomBits() {
  try {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  } catch (const std::exception&) {
    return 0;  // no random source: the clock and the counter still differ
  }
}

// splitmix64's finaliser: distinct inputs give distinct, well-spread outputs.
std::uint64_t Mix(std::uint64_t bits) {
  bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9ULL;
  bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebULL;
  return bits ^ (bits >> 31);
}

// Set once a host holds its lock: commits remove leftovers written before.
std::atomic<bool> removeLeftovers{false};
std::atomic<std::chrono::system_clock::rep> leftoversBefore{0};

bool IsNameCharacter(char c) {
  return std::string_view(kNameCharacters).find(c) != std::string_view::npos;
}

// "TARGET.<8 name characters>.new" for the target's own name.
bool IsReplacementName(std::string_view name, std::string_view targetName) {
  if (name.size() != targetName.size() + kReplacementNameExtra || !name.starts_with(targetName) ||
      !name.ends_with(kReplacementEnd) || name[targetName.size()] != '.') {
    return false;
  }
  const std::string_view letters = name.substr(targetName.size() + 1, kNameLength);
  return std::all_of(letters.begin(), letters.end(), IsNameCharacter);
}

void RemoveLeftoversOf(const std::string& target) {
  const size_t end = target.find_last_of(std::string{'/', kPathSeparator});
  const std::string folder = end == std::string::npos ? "." : target.substr(0, end == 0 ? 1 : end);
  const std::string_view name = end == std::string::npos ? std::string_view(target) : std::string_view(target).substr(end + 1);
  const std::chrono::system_clock::time_point before{std::chrono::system_clock::duration(leftoversBefore.load())};
  for (const std::string& file : os::FilesWrittenBefore(folder, before)) {
    // Best effort: one that cannot be removed waits for the next commit.
    if (IsReplacementName(file, name)) std::remove(JoinPath(folder, file).c_str());
  }
}

std::string CandidateName(const std::string& target) {
  static std::atomic<std::uint64_t> counter{0};
  const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::uint64_t bits = Mix(counter.fetch_add(1) + ticks) ^ RandomBits();
  std::string name = target + '.';
  constexpr std::uint64_t base = sizeof kNameCharacters - 1;
  for (int i = 0; i < kNameLength; ++i, bits /= base) name += kNameCharacters[bits % base];
  return name + kReplacementEnd;
}

// The C library's reason for a failed stream call (it sets errno on every
// system).
std::string StreamErrorText(int error) {
  if (error == 0) return "a write to the file failed";
  return std::generic_category().message(error);
}

// Whether every write through `file` went out; a write that failed before
// the flush left its reason in errno, since nothing clears it.
bool FlushedWhole(std::FILE* file, std::string& error) {
  const int earlier = errno;
  errno = 0;
  if (std::fflush(file) != 0) {
    error = StreamErrorText(errno);
    return false;
  }
  if (std::ferror(file) != 0) {
    error = StreamErrorText(earlier);
    return false;
  }
  return true;
}

}  // namespace

Replacement::~Replacement() { Discard(); }

std::FILE* Replacement::Open(const std::string& target, const char* mode) {
  Discard();
  error_.clear();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = CandidateName(target);
    switch (os::CreateNewFile(candidate, mode, file_, error_)) {
      case os::Creation::Created:
        os::KeepPermissions(target, file_);
        target_ = target;
        path_ = std::move(candidate);
        return file_;
      case os::Creation::NameTaken:
        continue;
      case os::Creation::Failed:
        return nullptr;
    }
  }
  error_ = "no free name for a file beside " + target;
  return nullptr;
}

bool Replacement::Commit() {
  if (file_ == nullptr) {
    if (error_.empty()) error_ = "no replacement file is open";
    return false;
  }
  std::FILE* file = std::exchange(file_, nullptr);
  bool written = FlushedWhole(file, error_) && os::SyncToDisk(file, error_);
  errno = 0;
  if (std::fclose(file) != 0 && written) {
    error_ = StreamErrorText(errno);
    written = false;
  }
  if (!written || !os::MoveOver(path_, target_, error_)) {
    std::remove(path_.c_str());
    return false;
  }
  // The target is already the new file here; a folder that cannot be put on
  // the disk still fails the commit, because a power cut could undo it.
  const bool synced = os::SyncFolderOf(target_, error_);
  if (removeLeftovers) RemoveLeftoversOf(target_);
  return synced;
}

void Replacement::Discard() {
  if (file_ == nullptr) return;
  std::fclose(std::exchange(file_, nullptr));
  std::remove(path_.c_str());
}

NameClaim ClaimNewFile(const std::string& path, std::string* reason) {
  std::FILE* file = nullptr;
  std::string error;
  switch (os::CreateNewFile(path, "wb", file, error)) {
    case os::Creation::Created:
      if (std::fclose(file) == 0) return NameClaim::Created;
      error = StreamErrorText(errno);
      std::remove(path.c_str());
      break;
    case os::Creation::NameTaken:
      return NameClaim::Taken;
    case os::Creation::Failed:
      break;
  }
  if (reason != nullptr) *reason = error;
  return NameClaim::Failed;
}

void RemoveLeftoversOfCommittedFiles() {
  leftoversBefore = std::chrono::system_clock::now().time_since_epoch().count();
  removeLeftovers = true;
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes, std::string* reason) {
  Replacement replacement;
  if (std::FILE* file = replacement.Open(path, "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    if (replacement.Commit()) return true;
  }
  if (reason != nullptr) *reason = replacement.error();
  return false;
}


std::string NativePath(std::string_view windowsPath) {
  std::string path(windowsPath);
  for (char& c : path) {
    if (c == '\\' || c == '/') c = kPathSeparator;
  }
  return path;
}

}  // namespace platform
