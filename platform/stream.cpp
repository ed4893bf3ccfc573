/*
 * Reads the data pack either from a file or from bytes held in memory, each stream keeping its own
 * absolute position. FileReadStream measures the file once when it opens it and seeks before every
 * Read, so its position is its own field and not the stdio file's; ReadAt uses pread instead.
 * System failures become PackError, carrying the path, the byte position and the system's reason.
 */
#include "platform/stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"

namespace plat {

FileReadStream::FileReadStream(const std::string& path) : path_(path) {
  errno = 0;
  f_ = std::fopen(path.c_str(), "rb");
  if (!f_) {
    const int e = errno;
    throw PackError("cannot open \"" + path + "\" for reading: " + (e != 0 ? std::strerror(e) : "the system gave no reason"));
  }
  // When the seek to the end fails, or ftell gives a negative value, the size stays 0 and every
  // read returns nothing.
  if (std::fseek(f_, 0, SEEK_END) == 0) {
    long end = std::ftell(f_);
    size_ = end < 0 ? 0 : end;
  }
  std::fseek(f_, 0, SEEK_SET);
}

FileReadStream::~FileReadStream() {
  if (f_) std::fclose(f_);
}

void FileReadStream::Seek(int64_t pos) { pos_ = pos < 0 ? 0 : pos; }

size_t FileReadStream::Read(void* buf, size_t n) {
  if (pos_ >= size_ || n == 0) return 0;
  // A failed seek or read is not a short file: it is reported as what it is, with the
  // system's reason.
  errno = 0;
  // Seek only sets pos_, so stdio's own position may be elsewhere; this seek makes the read start
  // at pos_.
  if (std::fseek(f_, static_cast<long>(pos_), SEEK_SET) != 0) Fail("positioning");
  size_t got = std::fread(buf, 1, n, f_);
  if (got < n && std::ferror(f_)) Fail("reading");
  pos_ += static_cast<int64_t>(got);
  return got;
}

size_t FileReadStream::ReadAt(int64_t pos, void* buf, size_t n) {
  // pread: one system call, no seek, no copy through the stdio buffer.
  if (pos < 0 || pos >= size_ || n == 0) return 0;
  size_t got = 0;
  while (got < n) {
    // pread may return fewer bytes than asked, so it is called again until n bytes are in or it
    // returns 0 at the end of the file.
    const ssize_t r = ::pread(::fileno(f_), static_cast<char*>(buf) + got, n - got, static_cast<off_t>(pos) + off_t(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      // The position is set before Fail, so the message names the byte where the read stopped.
      pos_ = pos + int64_t(got);
      Fail("reading");
    }
    if (r == 0) break;
    got += size_t(r);
  }
  pos_ = pos + int64_t(got);
  return got;
}

void FileReadStream::Fail(const char* what) {
  const int e = errno;
  // Clearing the error flag keeps a later short read at the end of the file from being taken for a
  // failure by the ferror check in Read.
  std::clearerr(f_);
  throw PackError(std::string(what) + " \"" + path_ + "\" at byte " + std::to_string(pos_) +
                  " failed: " + (e != 0 ? std::strerror(e) : "the system gave no reason"));
}

size_t MemoryReadStream::Read(void* buf, size_t n) {
  int64_t size = Size();
  if (pos_ >= size || n == 0) return 0;
  // For example, with size 10, pos_ 7 and n 5, three bytes are copied.
  size_t avail = static_cast<size_t>(size - pos_);
  size_t got = n < avail ? n : avail;
  std::memcpy(buf, bytes_.data() + pos_, got);
  pos_ += static_cast<int64_t>(got);
  return got;
}

}  // namespace plat
