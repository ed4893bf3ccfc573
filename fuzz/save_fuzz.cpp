// Feeds arbitrary bytes to the save file reader, as a slot's file on disk. A file it
// takes must be one the game writes back to the same place.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "app/saves.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  saves::Record record;
  QString why;
  const saves::Decoded got = saves::Decode(bytes, record, why);
  if (got != saves::Decoded::Ok) {
    if (why.isEmpty()) __builtin_trap();  // every refusal says why
    return 0;
  }
  saves::Record again;
  if (saves::Decode(saves::Encode(record), again, why) != saves::Decoded::Ok || !(again == record)) __builtin_trap();
  return 0;
}
