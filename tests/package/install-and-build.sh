#!/usr/bin/env bash
# The SDK as a studio takes it: installs this build into a temporary prefix, checks that no
# installed text file names a folder of this machine, moves the prefix elsewhere, builds
# examples/host out of tree against the moved prefix through find_package and through pkg-config,
# and runs each program against the installed account server until OnInitResult(true). Then lays
# out a game folder with the installed orrin-game-folder and starts the host from it, with nothing
# but the folder's GameConfig.ini to find the server.
#
#   install-and-build.sh --build DIR --source DIR [--cxx-flags FLAGS]
#
# --cxx-flags passes the build's sanitizer flags on to the out-of-tree builds, so their programs
# can load a sanitizer build of the library.
set -euo pipefail

build=""
source=""
cxx_flags=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --source) source="$2"; shift 2 ;;
    --cxx-flags) cxx_flags="$2"; shift 2 ;;
    *) echo "usage: $0 --build DIR --source DIR [--cxx-flags FLAGS]" >&2; exit 2 ;;
  esac
done
[[ -n "$build" && -n "$source" ]] || { echo "usage: $0 --build DIR --source DIR [--cxx-flags FLAGS]" >&2; exit 2; }
build=$(cd "$build" && pwd)
source=$(cd "$source" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/orrin-package.XXXXXX")
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Nothing of the SDK's programs may write into the real home folder.
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset ORRIN_CA_FILE ORRIN_UI_BACKEND DISPLAY WAYLAND_DISPLAY PKG_CONFIG_PATH

echo "--- install into a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
for file in include/OrrinGameSDK.h include/OrrinGameSDKExports.h lib/libOrrinGameSDK64.so lib/libOrrinGtk.so lib/libOrrinWebKit.so libexec/OrrinGameSDK/OrrinDownLoad \
            share/OrrinGameSDK/GameSdk.ui share/OrrinGameSDK/GameConfig.ini bin/orrin-game-folder \
            bin/orrin-account-server lib/cmake/OrrinGameSDK/OrrinGameSDKConfig.cmake \
            lib/cmake/OrrinGameSDK/OrrinGameSDKConfigVersion.cmake lib/pkgconfig/orrin-game-sdk.pc; do
  [[ -f "$work/prefix/$file" ]] || fail "the prefix has no $file"
done
# Only the SDK's own files: none of the static libraries the library is made of.
if find "$work/prefix" -name '*.a' | grep -q .; then fail "static libraries were installed: $(find "$work/prefix" -name '*.a')"; fi
soname=$(readelf -d "$work/prefix/lib/libOrrinGameSDK64.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ "$soname" == libOrrinGameSDK64.so ]] || fail "the library's SONAME is \"$soname\""

# Text files only: the binaries' debug information may name the sources, the packages may not.
for folder in "$source" "$build" "$work"; do
  if grep -rIl -- "$folder" "$work/prefix"; then fail "installed files name $folder"; fi
done

# Nor may a program's search path for libraries.
for program in lib/libOrrinGameSDK64.so libexec/OrrinGameSDK/OrrinDownLoad bin/orrin-account-server; do
  if readelf -d "$work/prefix/$program" | grep -E '\((RPATH|RUNPATH)\)'; then fail "$program keeps a library search path"; fi
done

echo "--- move the prefix"
mv "$work/prefix" "$work/moved"
prefix="$work/moved"

configure_args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
command -v ninja >/dev/null || configure_args=()
command -v ccache >/dev/null && configure_args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
[[ -n "$cxx_flags" ]] && configure_args+=("-DCMAKE_CXX_FLAGS=$cxx_flags" "-DCMAKE_EXE_LINKER_FLAGS=$cxx_flags")

echo "--- examples/host through find_package(OrrinGameSDK 1.0)"
cmake -S "$source/examples/host" -B "$work/host-package" "${configure_args[@]}" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure-package.log" || { cat "$work/configure-package.log"; fail "configure (find_package)"; }
cmake --build "$work/host-package" -j2 >"$work/build-package.log" || { cat "$work/build-package.log"; fail "build (find_package)"; }

# The version file accepts any 1.x and refuses another major version.
mkdir -p "$work/wants-2"
cat >"$work/wants-2/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(WantsTwo NONE)
find_package(OrrinGameSDK 2.0 REQUIRED)
CMAKE
if cmake -S "$work/wants-2" -B "$work/wants-2/build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/wants-2.log" 2>&1; then
  fail "find_package(OrrinGameSDK 2.0) accepted version 1"
fi
grep -q 'OrrinGameSDKConfig.cmake, version: 1\.0\.0\.1126' "$work/wants-2.log" ||
  { cat "$work/wants-2.log"; fail "find_package(OrrinGameSDK 2.0) failed for another reason"; }

echo "--- examples/host through pkg-config (orrin-game-sdk)"
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" cmake -S "$source/examples/host" -B "$work/host-pkg-config" \
  "${configure_args[@]}" -DORRIN_HOST_FIND=pkg-config >"$work/configure-pc.log" || { cat "$work/configure-pc.log"; fail "configure (pkg-config)"; }
cmake --build "$work/host-pkg-config" -j2 >"$work/build-pc.log" || { cat "$work/build-pc.log"; fail "build (pkg-config)"; }
[[ "$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --modversion orrin-game-sdk)" == 1.0.0.1126 ]] ||
  fail "pkg-config reports another version"

echo "--- the installed account server"
"$prefix/bin/orrin-account-server" --host 127.0.0.1 --port 0 --data "$work/server-data" >"$work/server.log" 2>&1 &
server_pid=$!
url=""
ca=""
for _ in $(seq 1 200); do
  url=$(sed -n 's/^Listening on \(https:[^ ]*\).*/\1/p' "$work/server.log" | head -n 1)
  ca=$(sed -n 's/^CA file: //p' "$work/server.log" | head -n 1)
  [[ -n "$url" && -n "$ca" ]] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log"; fail "the account server did not start"; }
  sleep 0.1
done
[[ -n "$url" && -n "$ca" ]] || { cat "$work/server.log"; fail "the account server did not answer in time"; }

# One host program run; it must exit 0 after OnInitResult(true).
run_host() {
  local title="$1"
  shift
  output=$("$@" 2>&1) || { code=$?; echo "$output"; fail "$title exited with $code"; }
  awk -v title="$title" '{ print "  " title ": " $0 }' <<<"$output"
  grep -qx 'listener: OnInitResult(true)' <<<"$output" || fail "$title did not receive OnInitResult(true)"
}

# orrin_game_folder made the find_package build folder a game folder: that host loads the library
# and the skin package from beside itself.
for file in libOrrinGameSDK64.so libOrrinGtk.so libOrrinWebKit.so OrrinDownLoad GameSdk.ui GameConfig.ini; do
  [[ -f "$work/host-package/$file" ]] || fail "orrin_game_folder did not place $file"
done
ORRIN_CA_FILE="$ca" run_host "package, game folder" "$work/host-package/orrin-example-host" --url "$url" \
  --ui "$work/host-package/GameSdk.ui"
grep -q "^host: loaded $work/host-package/libOrrinGameSDK64.so," <<<"$output" || fail "the game folder's library was not loaded"

for way in package pkg-config; do
  folder="$work/host-$way"
  ORRIN_CA_FILE="$ca" run_host "$way, dlopen" "$folder/orrin-example-host" --library "$prefix/lib/libOrrinGameSDK64.so" \
    --url "$url" --ui "$prefix/share/OrrinGameSDK/GameSdk.ui"
  ORRIN_CA_FILE="$ca" run_host "$way, linked" "$folder/orrin-example-host-linked" \
    --url "$url" --ui "$prefix/share/OrrinGameSDK/GameSdk.ui"
  # The linked program found the moved prefix's library, not some other copy.
  grep -q "^host: loaded $prefix/lib/libOrrinGameSDK64.so," <<<"$output" || fail "$way, linked: another library loaded"
done

echo "--- a game folder from the installed SDK"
game="$work/game"
"$prefix/bin/orrin-game-folder" --set "UrlRoot=$url" --set "CaFile=$ca" --set GameId=package-test "$game"
for file in libOrrinGameSDK64.so libOrrinGtk.so libOrrinWebKit.so OrrinDownLoad GameSdk.ui GameConfig.ini; do
  [[ -f "$game/$file" ]] || fail "the game folder has no $file"
done
cp "$work/host-package/orrin-example-host" "$game/"
# The template keeps every key and comment; --set filled the [Login] values.
grep -qx "UrlRoot=$url" "$game/GameConfig.ini" || fail "UrlRoot was not set"
grep -qx "PackageName=" "$game/GameConfig.ini" || fail "the template lost its PackageName key"
[[ $(grep -c '^UrlRoot=' "$game/GameConfig.ini") -eq 1 ]] || fail "UrlRoot appears twice"
# The host, like a game, passes only its identity: the server and its CA come from GameConfig.ini,
# the library and the skin from beside it.
run_host "game folder" "$game/orrin-example-host" --ui "$game/GameSdk.ui"
echo "PASS"
