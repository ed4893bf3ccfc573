#include "platform/stream.h"

#include <cstring>

#include "platform/errors.h"

namespace plat {

FileReadStream::FileReadStream(const std::string& path) {
  f_ = std::fopen(path.c_str(), "rb");
  if (!f_) throw PackError("cannot open \"" + path + "\" for reading");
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
  if (std::fseek(f_, static_cast<long>(pos_), SEEK_SET) != 0) return 0;
  size_t got = std::fread(buf, 1, n, f_);
  pos_ += static_cast<int64_t>(got);
  return got;
}

size_t MemoryReadStream::Read(void* buf, size_t n) {
  int64_t size = Size();
  if (pos_ >= size || n == 0) return 0;
  size_t avail = static_cast<size_t>(size - pos_);
  size_t got = n < avail ? n : avail;
  std::memcpy(buf, bytes_.data() + pos_, got);
  pos_ += static_cast<int64_t>(got);
  return got;
}

}  // namespace plat
