# Every outside library is found through pkg-config; scripts/install-deps installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SIMPLEINI REQUIRED IMPORTED_TARGET simpleini)
# Debian ships only the ICU converter of SimpleIni.
target_compile_definitions(PkgConfig::SIMPLEINI INTERFACE SI_CONVERT_ICU)
