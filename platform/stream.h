// A read-only byte stream with an absolute position: the open data pack.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class ReadStream {
 public:
  virtual ~ReadStream() = default;
  virtual int64_t Size() const = 0;
  // Positions the stream; a position past the end is allowed and reads nothing.
  virtual void Seek(int64_t pos) = 0;
  virtual int64_t Position() const = 0;
  // Reads up to n bytes; returns how many were read.
  virtual size_t Read(void* buf, size_t n) = 0;
  // Reads up to n bytes from `pos` in one positioned read; leaves the stream positioned
  // after them. A position outside the stream reads nothing.
  virtual size_t ReadAt(int64_t pos, void* buf, size_t n) {
    if (pos < 0) return 0;
    Seek(pos);
    return Read(buf, n);
  }
};

class FileReadStream : public ReadStream {
 public:
  // Throws PackError, with the system's reason, when the file cannot be opened, and from
  // Read when the system fails to position or read it (a short read at the end of the
  // file is no error).
  explicit FileReadStream(const std::string& path);
  ~FileReadStream() override;
  FileReadStream(const FileReadStream&) = delete;
  FileReadStream& operator=(const FileReadStream&) = delete;
  int64_t Size() const override { return size_; }
  void Seek(int64_t pos) override;
  int64_t Position() const override { return pos_; }
  size_t Read(void* buf, size_t n) override;
  size_t ReadAt(int64_t pos, void* buf, size_t n) override;

 private:
  [[noreturn]] void Fail(const char* what);
  std::string path_;
  std::FILE* f_ = nullptr;
  int64_t size_ = 0;
  int64_t pos_ = 0;
};

class MemoryReadStream : public ReadStream {
 public:
  explicit MemoryReadStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  MemoryReadStream(const uint8_t* data, size_t n) : bytes_(data, data + n) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  void Seek(int64_t pos) override { pos_ = pos < 0 ? 0 : pos; }
  int64_t Position() const override { return pos_; }
  size_t Read(void* buf, size_t n) override;

 private:
  std::vector<uint8_t> bytes_;
  int64_t pos_ = 0;
};

}  // namespace plat
