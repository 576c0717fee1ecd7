#include "stats/Crc8Maxim.h"

#include <array>

namespace orrin::stats {

namespace {

constexpr uint8_t kReflectedPolynomial = 0x8C;

// The CRC of each single byte value, so the checksum takes one look-up per byte.
constexpr std::array<uint8_t, 256> MakeTable() {
  std::array<uint8_t, 256> table{};
  for (unsigned value = 0; value < table.size(); ++value) {
    unsigned crc = value;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1u) != 0 ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
    }
    table[value] = static_cast<uint8_t>(crc);
  }
  return table;
}

constexpr std::array<uint8_t, 256> kTable = MakeTable();

}  // namespace

uint8_t Crc8Maxim(std::string_view bytes) {
  uint8_t crc = 0;
  for (const char byte : bytes) {
    crc = kTable[static_cast<uint8_t>(crc ^ static_cast<uint8_t>(byte))];
  }
  return crc;
}

}  // namespace orrin::stats
