#pragma once
// CRC-8/MAXIM (also called CRC-8/MAXIM-DOW): reflected polynomial 0x8C (0x31 unreflected),
// initial value 0, no final XOR. The check value of "123456789" is 0xA1.

#include <cstdint>
#include <string_view>

namespace orrin::stats {

[[nodiscard]] uint8_t Crc8Maxim(std::string_view bytes);

}  // namespace orrin::stats
