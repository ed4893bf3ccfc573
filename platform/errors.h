// Errors that game code lets travel up to the event boundary, where their text is shown
// in one message box and the current event ends (see Host::Deliver).
#pragma once
#include <stdexcept>
#include <string>

namespace plat {

// Anything wrong with the bytes of the data pack: a missing "BM", a bad header,
// a picture that runs past the end of the file, a script that cannot be addressed.
class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A script line read past the end of the list.
class ListIndexError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// A decimal conversion of text that is not a number.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace plat
