/*
 * Stream classes over files and memory that carry scene bytes in and out. Reading goes through
 * stdio with a position kept beside it. File output collects in a buffer, flows into a temporary
 * file and takes the target's place only in close(). One closed_ flag covers both a finished and a
 * discarded file output, so after either, writing throws and the destructor has nothing left to
 * undo.
 */
#include "slvkit/Scene.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "filereplace/FileReplace.h"

namespace SlvKit {
namespace {

constexpr std::size_t kWriteBuffer = std::size_t{1} << 20;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

[[noreturn]] void throwOpen(const std::string& path, const std::string& reason) {
  throw std::runtime_error("Unable to open file " + quoted(path) + ": " + reason);
}
[[noreturn]] void throwOpen(const std::string& path, int err) { throwOpen(path, std::strerror(err)); }

}  // namespace

// ---- CSlvFileReadStream

CSlvFileReadStream::CSlvFileReadStream(const char* path) {
  std::string p = path ? path : "";
  if (p.empty()) throwOpen(p, ENOENT);
  // Opened without waiting: a FIFO, which would hold the open until a writer
  // came, is refused like any other item that is not a regular file.
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // The destructor doesn't run when a constructor throws, so each failure from here on must
  // release the descriptor itself.
  if (fd < 0) throwOpen(p, errno);
  struct stat st;
  // A folder gets its own error code so that the message is specific; other irregular items leave
  // err at 0 and get the fixed text below.
  int err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  const bool regular = err == 0 && S_ISREG(st.st_mode);
  if (regular) {
    const int flags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK was wanted for the open alone and is cleared before reading. Once fdopen
    // succeeds, file_ owns the descriptor and fclose closes it.
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 || !(file_ = ::fdopen(fd, "rb"))) err = errno;
  }
  if (!file_) {
    ::close(fd);
    if (err == 0) throwOpen(p, "not a regular file");
    throwOpen(p, err);
  }
  // Taken once at opening; size() doesn't follow a file that grows later.
  size_ = static_cast<std::uint64_t>(st.st_size);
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
  // off_t is signed, so a larger position would turn negative in the cast.
  if (!file_ || position > static_cast<std::uint64_t>(INT64_MAX)) return false;
  if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) return false;
  pos_ = position;
  return true;
}

std::uint64_t CSlvFileReadStream::tell() const { return pos_; }
std::uint64_t CSlvFileReadStream::size() const { return size_; }

// ---- CSlvFileWriteStream

CSlvFileWriteStream::CSlvFileWriteStream(const char* path) {
  filereplace::Replacement r;
  const filereplace::Status opened = filereplace::Begin(path ? path : "", filereplace::HiddenTemporaries(), r);
  // Stored before the status is tested because the error message names it.
  target_ = r.target;
  if (!opened.ok()) throwOpen(target_, opened.reason());
  temp_ = r.temp;
  fd_ = r.fd;
  buffer_.reserve(kWriteBuffer);
}

CSlvFileWriteStream::~CSlvFileWriteStream() {
  if (!closed_) discard();
}

void CSlvFileWriteStream::discard() noexcept {
  filereplace::Replacement r{target_, temp_, fd_};
  filereplace::Abandon(r);
  fd_ = -1;
  temp_.clear();
  closed_ = true;
}

// Cleans up before throwing, so the stream is already closed when the caller sees the exception.
// err is passed in since the cleanup may change errno.
void CSlvFileWriteStream::fail(const char* what, int err) {
  discard();
  throw std::runtime_error(std::string(what) + " " + quoted(target_) + ": " + std::strerror(err));
}

void CSlvFileWriteStream::flushBuffer() {
  if (buffer_.empty()) return;
  const filereplace::Status written = filereplace::Write(fd_, buffer_.data(), buffer_.size());
  if (!written.ok()) fail("Unable to write in file", written.error);
  buffer_.clear();
}

void CSlvFileWriteStream::write(const void* data, std::size_t size) {
  if (closed_) throw std::runtime_error("Unable to write in file " + quoted(target_) + ": the stream is closed");
  const auto* p = static_cast<const unsigned char*>(data);
  // With 1,000,000 bytes waiting, 100,000 more would pass the limit of 1,048,576: the buffer is
  // flushed and the new bytes start the next one. A block of 600,000, over half the limit, is
  // written directly instead of being copied.
  if (buffer_.size() + size <= kWriteBuffer) {
    buffer_.insert(buffer_.end(), p, p + size);
    return;
  }
  // Must precede the direct write below, or the newer bytes would land ahead of the buffered ones.
  flushBuffer();
  if (size >= kWriteBuffer / 2) {
    const filereplace::Status written = filereplace::Write(fd_, p, size);
    if (!written.ok()) fail("Unable to write in file", written.error);
  } else {
    buffer_.insert(buffer_.end(), p, p + size);
  }
}

void CSlvFileWriteStream::close() {
  if (closed_) return;
  flushBuffer();
  filereplace::Replacement r{target_, temp_, fd_};
  const filereplace::Status done = filereplace::Commit(r, filereplace::HiddenTemporaries());
  // Cleared before the status is tested: fail() runs discard(), which would otherwise hand the
  // same descriptor and temporary name to Abandon after Commit has had them.
  fd_ = -1;
  temp_.clear();
  if (!done.ok()) {
    const char* what = done.step == filereplace::Status::kClose     ? "Unable to close file"
                       : done.step == filereplace::Status::kReplace ? "Unable to replace file"
                                                                    : "Unable to write in file";
    fail(what, done.error);
  }
  closed_ = true;
}

// ---- memory streams

CSlvMemoryReadStream::CSlvMemoryReadStream(const void* data, std::size_t size)
    : data_(static_cast<const unsigned char*>(data)), size_(data ? size : 0) {}

std::size_t CSlvMemoryReadStream::read(void* buffer, std::size_t size) {
  // pos_ never exceeds size_, since seek refuses positions past the end, so the subtraction can't
  // wrap. Null data was given size 0 and never reaches memcpy.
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

// The collected bytes stay available through data().
void CSlvMemoryWriteStream::close() { closed_ = true; }

}  // namespace SlvKit
