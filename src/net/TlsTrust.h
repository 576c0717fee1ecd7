#pragma once
// Which certificate authorities the transport trusts besides the system's.
//
// Every exchange verifies the server's certificate and host name against the system's trusted
// roots plus, when one is named, the certificates of an extra CA file (PEM). The file is named by
// the environment variable ORRIN_CA_FILE or, when that is unset or empty, by the process-wide
// setting (the SDK manager sets it from "GameConfig.ini" [Login] CaFile). Both are read again for
// every exchange; a transport whose exchange names another file than its open connections were
// verified under opens a new connection. The certificates themselves are read once per file and
// shared by every connection (TrustStore.h).
// Any thread may call these functions.

#include <string>

namespace orrin::net {

inline constexpr const char* kCaFileVariable = "ORRIN_CA_FILE";

// Sets the process-wide extra CA file (UTF-8 path); an empty path removes it.
void SetConfiguredCaFile(std::string path);
// The process-wide setting as last set.
[[nodiscard]] std::string ConfiguredCaFile();
// The extra CA file for the next exchange: the environment variable when set, else the setting;
// empty when neither names a file.
[[nodiscard]] std::string ExtraCaFile();

}  // namespace orrin::net
