#include "slvkit/Scene.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SlvKit {
namespace {

constexpr std::size_t kWriteBuffer = std::size_t{1} << 20;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

[[noreturn]] void throwOpen(const std::string& path, int err) {
  throw std::runtime_error("Unable to open file " + quoted(path) + ": " + std::strerror(err));
}

std::string hex64(std::uint64_t v) {
  static const char* hex = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = hex[v & 15];
  return s;
}

// The temporary files of a target: "." + name + ".tmp-" + the writer's
// process id + "-" + 16 hex digits.
std::string tempHead(const std::string& base) { return "." + base + ".tmp-"; }

// The writer's process id when `name` is exactly one of those of `head`.
pid_t tempWriter(const std::string& name, const std::string& head) {
  if (name.size() < head.size() + 18 || name.compare(0, head.size(), head) != 0) return 0;
  const std::string::size_type dash = name.size() - 17;
  if (name[dash] != '-') return 0;
  for (std::size_t i = dash + 1; i < name.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i]))) return 0;
  const std::string id = name.substr(head.size(), dash - head.size());
  if (id.empty() || id.size() > 9 || id[0] == '0') return 0;
  for (char c : id)
    if (c < '0' || c > '9') return 0;
  return static_cast<pid_t>(std::stol(id));
}

// A write that was killed leaves its temporary file: once a write of the
// same target has succeeded, those of processes that have ended go.
void removeStaleTemps(const std::string& dir, const std::string& base) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const std::string head = tempHead(base);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    const pid_t writer = tempWriter(name, head);
    if (writer <= 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    const std::string path = dir + name;
    if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(d);
}

}  // namespace

// ---- CSlvFileReadStream

CSlvFileReadStream::CSlvFileReadStream(const char* path) {
  std::string p = path ? path : "";
  file_ = std::fopen(p.c_str(), "rb");
  if (!file_) throwOpen(p, p.empty() ? ENOENT : errno);
  struct stat st;
  int err = fstat(fileno(file_), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (err != 0) {
    std::fclose(file_);
    file_ = nullptr;
    throwOpen(p, err);
  }
  size_ = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  std::fseek(file_, 0, SEEK_SET);
}

CSlvFileReadStream::~CSlvFileReadStream() { close(); }

void CSlvFileReadStream::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

std::size_t CSlvFileReadStream::read(void* buffer, std::size_t size) {
  if (!file_) return 0;
  std::size_t got = std::fread(buffer, 1, size, file_);
  pos_ += got;
  return got;
}

bool CSlvFileReadStream::seek(std::uint64_t position) {
  if (!file_ || position > static_cast<std::uint64_t>(INT64_MAX)) return false;
  if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) return false;
  pos_ = position;
  return true;
}

std::uint64_t CSlvFileReadStream::tell() const { return pos_; }
std::uint64_t CSlvFileReadStream::size() const { return size_; }

// ---- CSlvFileWriteStream

CSlvFileWriteStream::CSlvFileWriteStream(const char* path) : target_(path ? path : "") {
  if (target_.empty()) throwOpen(target_, ENOENT);
  // Through a symbolic link the file it names is replaced, not the link.
  struct stat st;
  if (lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(target_.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throwOpen(target_, EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) throwOpen(target_, errno);
    buffer_.reserve(kWriteBuffer);
    return;
  }

  std::string::size_type slash = target_.rfind('/');
  std::string dir = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  for (int attempt = 0; fd_ < 0; ++attempt) {
    SlvId random = detail::newId();
    std::uint64_t tag;
    std::memcpy(&tag, random.bytes, sizeof tag);
    temp_ = dir + tempHead(base) + std::to_string(::getpid()) + "-" + hex64(tag);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt >= 100)) {
      int err = errno;
      temp_.clear();
      throwOpen(target_, err);
    }
  }
  // The new file keeps the permissions of the one it replaces.
  if (exists) (void)fchmod(fd_, st.st_mode & 07777);
  buffer_.reserve(kWriteBuffer);
}

CSlvFileWriteStream::~CSlvFileWriteStream() {
  if (!closed_) discard();
}

void CSlvFileWriteStream::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  closed_ = true;
}

void CSlvFileWriteStream::fail(const char* what, int err) {
  discard();
  throw std::runtime_error(std::string(what) + " " + quoted(target_) + ": " + std::strerror(err));
}

static bool writeAll(int fd, const unsigned char* p, std::size_t n, int& err) {
  while (n > 0) {
    ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      err = k < 0 ? errno : EIO;
      return false;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

void CSlvFileWriteStream::flushBuffer() {
  int err = 0;
  if (!buffer_.empty() && !writeAll(fd_, buffer_.data(), buffer_.size(), err))
    fail("Unable to write in file", err);
  buffer_.clear();
}

void CSlvFileWriteStream::write(const void* data, std::size_t size) {
  if (closed_) throw std::runtime_error("Unable to write in file " + quoted(target_) + ": the stream is closed");
  const auto* p = static_cast<const unsigned char*>(data);
  if (buffer_.size() + size <= kWriteBuffer) {
    buffer_.insert(buffer_.end(), p, p + size);
    return;
  }
  flushBuffer();
  if (size >= kWriteBuffer / 2) {
    int err = 0;
    if (!writeAll(fd_, p, size, err)) fail("Unable to write in file", err);
  } else {
    buffer_.insert(buffer_.end(), p, p + size);
  }
}

void CSlvFileWriteStream::close() {
  if (closed_) return;
  flushBuffer();
  if (!temp_.empty() && ::fsync(fd_) != 0) fail("Unable to write in file", errno);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail("Unable to close file", errno);
  if (!temp_.empty()) {
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) fail("Unable to replace file", errno);
    temp_.clear();
    // The rename itself reaches the disk with the folder's entry.
    std::string::size_type slash = target_.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      (void)::fsync(dfd);
      ::close(dfd);
    }
    removeStaleTemps(slash == std::string::npos ? "" : target_.substr(0, slash + 1),
                     slash == std::string::npos ? target_ : target_.substr(slash + 1));
  }
  closed_ = true;
}

// ---- memory streams

CSlvMemoryReadStream::CSlvMemoryReadStream(const void* data, std::size_t size)
    : data_(static_cast<const unsigned char*>(data)), size_(data ? size : 0) {}

std::size_t CSlvMemoryReadStream::read(void* buffer, std::size_t size) {
  std::size_t n = std::min(size, size_ - pos_);
  if (n) std::memcpy(buffer, data_ + pos_, n);
  pos_ += n;
  return n;
}

bool CSlvMemoryReadStream::seek(std::uint64_t position) {
  if (position > size_) return false;
  pos_ = static_cast<std::size_t>(position);
  return true;
}

std::uint64_t CSlvMemoryReadStream::tell() const { return pos_; }
std::uint64_t CSlvMemoryReadStream::size() const { return size_; }

void CSlvMemoryWriteStream::write(const void* data, std::size_t size) {
  if (closed_) throw std::runtime_error("SlvKit memory stream: written after close");
  const auto* p = static_cast<const unsigned char*>(data);
  data_.insert(data_.end(), p, p + size);
}

void CSlvMemoryWriteStream::close() { closed_ = true; }

}  // namespace SlvKit
