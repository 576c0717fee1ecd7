#pragma once
// The downloader's files in the program directory (the running executable's folder) and the keys
// read and written in them.

namespace orrin::download {

inline constexpr const char* kPackageFile = "game_package.zip";
inline constexpr const char* kGameConfigFile = "GameConfig.ini";
inline constexpr const char* kInstallFile = "DownLoad.ini";
inline constexpr const char* kGameExecutable = "brumvel.exe";

inline constexpr const char* kLoginSection = "Login";
inline constexpr const char* kFullPackageKey = "FullPackage";
inline constexpr const char* kFileTotalSizeKey = "FileTotalSize";
// The server's validator (ETag, else Last-Modified) of the package the partial file belongs to.
inline constexpr const char* kFileValidatorKey = "FileValidator";
inline constexpr const char* kInstallSection = "Install";
inline constexpr const char* kCompleteKey = "Complete";

// The shortcut's shown name (with the full-width colon U+FF1A) and the menu folder it goes to.
inline constexpr const char* kShortcutName = "Brumvel\xEF\xBC\x9ASkyreach";
inline constexpr const char* kMenuFolder = "Brumvel Skyreach";

}  // namespace orrin::download
