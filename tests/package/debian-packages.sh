#!/usr/bin/env bash
# The SDK's packages as CPack builds them from this build: the SDK archive and the three Debian
# packages (liborringamesdk64, liborringamesdk-dev, orrin-account-server). Checks their names,
# versions and dependencies (dpkg-shlibdeps fills in the libraries), runs lintian on each (no
# errors; warnings are printed), unpacks them with dpkg-deb -x into a temporary root, builds
# examples/host against that root through find_package and runs the linked host against the
# unpacked account server until OnInitResult(true).
#
#   debian-packages.sh --build DIR --source DIR [--system]
#
# --system also installs the packages on this machine with dpkg -i (root), builds the host against
# /usr through find_package and pkg-config, runs it, and removes the packages again with dpkg -r
# (and purges them, so dpkg forgets them).
# The test suite never passes it: it changes the machine.
set -euo pipefail

build=""
source=""
system=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --source) source="$2"; shift 2 ;;
    --system) system=1; shift ;;
    *) echo "usage: $0 --build DIR --source DIR [--system]" >&2; exit 2 ;;
  esac
done
[[ -n "$build" && -n "$source" ]] || { echo "usage: $0 --build DIR --source DIR [--system]" >&2; exit 2; }
build=$(cd "$build" && pwd)
source=$(cd "$source" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/orrin-debian.XXXXXX")
server_pid=""
installed=()
cleanup() {
  [[ -n "$server_pid" ]] && { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; }
  if [[ ${#installed[@]} -gt 0 ]]; then
    echo "--- dpkg -r ${installed[*]}"
    dpkg -r "${installed[@]}" >/dev/null || echo "could not remove ${installed[*]}" >&2
    # The runtime package's ldconfig scripts keep it known to dpkg until it is purged.
    dpkg -P "${installed[@]}" >/dev/null 2>&1 || echo "could not purge ${installed[*]}" >&2
    if dpkg -l "${installed[@]}" 2>/dev/null | grep -E '^(ii|rc|i[A-Z]|h[a-z]) '; then
      echo "dpkg still knows the packages above" >&2
    fi
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset ORRIN_CA_FILE ORRIN_UI_BACKEND DISPLAY WAYLAND_DISPLAY PKG_CONFIG_PATH

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ -n "$version" ]] || fail "no package version in $build/CPackConfig.cmake"
deb_version="$version-1"

echo "--- cpack -G DEB;TGZ"
started=$SECONDS
cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
echo "cpack took $((SECONDS - started))s"
runtime="$work/packages/liborringamesdk64_${deb_version}_amd64.deb"
development="$work/packages/liborringamesdk-dev_${deb_version}_amd64.deb"
server="$work/packages/orrin-account-server_${deb_version}_amd64.deb"
archive="$work/packages/OrrinGameSDK-$version-Linux.tar.gz"
for package in "$runtime" "$development" "$server" "$archive"; do
  [[ -f "$package" ]] || { ls "$work/packages"; fail "cpack made no $(basename "$package")"; }
done

echo "--- the SDK archive"
tar -tzf "$archive" >"$work/archive.list"
for file in include/OrrinGameSDK.h include/OrrinGameSDKExports.h lib/libOrrinGameSDK64.so lib/libOrrinGtk.so lib/libOrrinWebKit.so libexec/OrrinGameSDK/OrrinDownLoad \
            share/OrrinGameSDK/GameSdk.ui share/OrrinGameSDK/GameConfig.ini bin/orrin-game-folder \
            bin/orrin-account-server lib/cmake/OrrinGameSDK/OrrinGameSDKConfig.cmake lib/pkgconfig/orrin-game-sdk.pc; do
  grep -qx "OrrinGameSDK-$version-Linux/$file" "$work/archive.list" || fail "the archive has no $file"
done

echo "--- control fields"
field() { dpkg-deb -f "$1" "$2"; }
for package in "$runtime" "$development" "$server"; do
  dpkg-deb -f "$package" Package Version Architecture Section Depends | sed 's/^/  /'
  [[ "$(field "$package" Version)" == "$deb_version" ]] || fail "$(basename "$package"): version"
  [[ "$(field "$package" Architecture)" == amd64 ]] || fail "$(basename "$package"): architecture"
  [[ -n "$(field "$package" Maintainer)" ]] || fail "$(basename "$package"): no maintainer"
done
# dpkg-shlibdeps found what the programs need; the development files need the same runtime.
for dependency in 'libc6 (>= ' 'libcurl4 (>= ' 'libssl3 (>= ' 'libjsoncpp25 (>= ' 'libminizip1 (>= ' 'libwebkit2gtk-4.1-0 (>= '; do
  [[ "$(field "$runtime" Depends)" == *"$dependency"* ]] || fail "the runtime package does not depend on ${dependency%% *}"
done
for dependency in 'libc6 (>= ' 'libsqlite3-0 (>= ' 'libssl3 (>= '; do
  [[ "$(field "$server" Depends)" == *"$dependency"* ]] || fail "the server package does not depend on ${dependency%% *}"
done
[[ "$(field "$development" Depends)" == *"liborringamesdk64 (= $deb_version)"* ]] ||
  fail "the development package does not depend on the same runtime"

echo "--- lintian"
# Exit status 1 means tags at the level it fails on (errors); 2 and more mean it did not run.
code=0
lintian --tag-display-limit 0 "$runtime" "$development" "$server" >"$work/lintian.log" 2>&1 || code=$?
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/  /' || true
[[ $code -le 1 ]] || fail "lintian did not run (exit status $code)"
if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi

echo "--- dpkg-deb -x into a temporary root"
root="$work/root"
for package in "$runtime" "$development" "$server"; do
  dpkg-deb -x "$package" "$root"
done
[[ "$(readelf -d "$root/usr/lib/libOrrinGameSDK64.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" == libOrrinGameSDK64.so ]] ||
  fail "the packaged library has another SONAME"
if readelf -S "$root/usr/lib/libOrrinGameSDK64.so" | grep -q '\.debug_info'; then fail "the packaged library is not stripped"; fi
# The library loads its display and web engine modules from its own folder only.
for module in libOrrinGtk.so libOrrinWebKit.so; do
  [[ -f "$root/usr/lib/$module" ]] || fail "the module $module is not beside the packaged library"
done

configure_args=(-G Ninja)
command -v ninja >/dev/null || configure_args=()
command -v ccache >/dev/null && configure_args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

start_server() {
  "$1" --host 127.0.0.1 --port 0 --data "$work/server-data" >"$work/server.log" 2>&1 &
  server_pid=$!
  url=""
  ca=""
  for _ in $(seq 1 200); do
    url=$(sed -n 's/^Listening on \(https:[^ ]*\).*/\1/p' "$work/server.log" | head -n 1)
    ca=$(sed -n 's/^CA file: //p' "$work/server.log" | head -n 1)
    [[ -n "$url" && -n "$ca" ]] && return 0
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log"; fail "the account server did not start"; }
    sleep 0.1
  done
  cat "$work/server.log"
  fail "the account server did not answer in time"
}
stop_server() {
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}
run_host() {
  local title="$1"
  shift
  local output
  output=$(ORRIN_CA_FILE="$ca" "$@" --url "$url" 2>&1) || { code=$?; echo "$output"; fail "$title exited with $code"; }
  awk -v title="$title" '{ print "  " title ": " $0 }' <<<"$output"
  grep -qx 'listener: OnInitResult(true)' <<<"$output" || fail "$title did not receive OnInitResult(true)"
}

echo "--- examples/host against the unpacked root"
cmake -S "$source/examples/host" -B "$work/host-root" "${configure_args[@]}" -DCMAKE_PREFIX_PATH="$root/usr" \
  >"$work/configure-root.log" || { cat "$work/configure-root.log"; fail "configure against the unpacked root"; }
cmake --build "$work/host-root" -j2 >"$work/build-root.log" || { cat "$work/build-root.log"; fail "build against the unpacked root"; }
start_server "$root/usr/bin/orrin-account-server"
run_host "unpacked, linked" "$work/host-root/orrin-example-host-linked" --ui "$root/usr/share/OrrinGameSDK/GameSdk.ui"
stop_server

if [[ $system -eq 1 ]]; then
  [[ $(id -u) -eq 0 ]] || fail "--system needs root"
  for name in liborringamesdk64 liborringamesdk-dev orrin-account-server; do
    status=$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null || true)
    [[ "$status" != "install ok installed" ]] || fail "$name is installed already; remove it first"
  done
  echo "--- dpkg -i"
  installed=(orrin-account-server liborringamesdk-dev liborringamesdk64)
  dpkg -i "$runtime" "$development" "$server"
  dpkg -s liborringamesdk64 liborringamesdk-dev orrin-account-server | grep -E '^(Package|Status|Version):' | sed 's/^/  /'
  ldconfig -p | grep -F libOrrinGameSDK64.so | sed 's/^/  ldconfig: /' || fail "ldconfig does not know the library"
  echo "--- examples/host against /usr through find_package and pkg-config"
  cmake -S "$source/examples/host" -B "$work/host-usr-package" "${configure_args[@]}" >"$work/configure-usr.log" ||
    { cat "$work/configure-usr.log"; fail "configure against /usr (find_package)"; }
  cmake --build "$work/host-usr-package" -j2 >/dev/null || fail "build against /usr (find_package)"
  cmake -S "$source/examples/host" -B "$work/host-usr-pc" "${configure_args[@]}" -DORRIN_HOST_FIND=pkg-config \
    >"$work/configure-usr-pc.log" || { cat "$work/configure-usr-pc.log"; fail "configure against /usr (pkg-config)"; }
  cmake --build "$work/host-usr-pc" -j2 >/dev/null || fail "build against /usr (pkg-config)"
  readelf -d "$work/host-usr-package/orrin-example-host-linked" | grep -E 'NEEDED.*Orrin|RUNPATH' | sed 's/^/  /'
  start_server /usr/bin/orrin-account-server
  run_host "/usr, find_package, linked" "$work/host-usr-package/orrin-example-host-linked" --ui /usr/share/OrrinGameSDK/GameSdk.ui
  run_host "/usr, find_package, dlopen" "$work/host-usr-package/orrin-example-host" --library /usr/lib/libOrrinGameSDK64.so \
    --ui /usr/share/OrrinGameSDK/GameSdk.ui
  run_host "/usr, pkg-config, linked" "$work/host-usr-pc/orrin-example-host-linked" --ui /usr/share/OrrinGameSDK/GameSdk.ui
  run_host "/usr, pkg-config, dlopen" "$work/host-usr-pc/orrin-example-host" --library libOrrinGameSDK64.so \
    --ui /usr/share/OrrinGameSDK/GameSdk.ui
  # A game folder from the installed packages.
  orrin-game-folder --set "UrlRoot=$url" --set "CaFile=$ca" "$work/game" >/dev/null
  cp "$work/host-usr-package/orrin-example-host" "$work/game/"
  output=$("$work/game/orrin-example-host" --ui "$work/game/GameSdk.ui" 2>&1) || { echo "$output"; fail "the game folder's host"; }
  grep -qx 'listener: OnInitResult(true)' <<<"$output" || fail "the game folder's host did not initialise"
  echo "  game folder: OnInitResult(true)"
  stop_server
fi
echo "PASS"
