// Paths from the system, kept as the bytes the system uses. Paths stay bytes all the way
// to the file they name: a QString would replace the bytes of a folder name that is not
// UTF-8 (a Latin-1 "déjà") and so name another file, which does not exist.
#pragma once
#include <string>

namespace plat {

// The working directory as the system gives it: bytes, whatever their encoding ("" when
// the system cannot say).
std::string WorkingDirectory();

// The absolute form of a path, as bytes: a relative path is joined to the working
// directory.
std::string AbsolutePath(const std::string& path);

}  // namespace plat
