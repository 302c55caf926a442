#!/usr/bin/env bash
# One command for everything: installs what is missing (Debian), configures,
# builds, then runs the demo or the tests.
#
#   ./build.sh run         the demo on a simulated telephone line
#   ./build.sh test        the whole test suite (--quick: all but the e2e tests)
#   ./build.sh sanitize    the test suite under AddressSanitizer + UBSan
#   ./build.sh fuzz [SEC]  each fuzz target for SEC seconds (clang, libFuzzer)
#   ./build.sh tidy        clang-format and clang-tidy on the tree (tools/check-format, tools/check-tidy)
#   ./build.sh build       only configure and build
#   ./build.sh package     build, then make the Debian package in build/ and check it (lintian)
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'TEXT'
usage: ./build.sh [VERB] [ARGS...]
  run [--keep] [SWITCHES]
                  build, then start the demo on a simulated telephone line
                  (--keep keeps its scratch directory; SWITCHES go to korvel)
  test [--quick] [ARGS]
                  build, then run the whole test suite (ARGS go to ctest);
                  --quick leaves out the end-to-end tests in tmux (ctest -LE e2e)
  sanitize [--quick] [ARGS]
                  the test suite under AddressSanitizer + UBSan, in build-sanitize/
  fuzz [SECONDS]  build the fuzz targets with clang in build-fuzz/ and run each
                  for SECONDS (20) on its seeds; fails on any crash
  tidy            check the tree's format (clang-format), build, then run
                  clang-tidy on the tree; fails on any finding
  build           only configure and build (the default)
  package         build, then make the Debian package build/korvel_*.deb
                  and check it with lintian; fails on any finding
  help, --help    print this text
Missing Debian packages are installed first (as root), or named.
TEXT
}

# The verb is checked before anything is installed or built.
what=${1:-build}
shift || true
case "$what" in
  run|test|sanitize|build|package|tidy) ;;
  fuzz)
    seconds=${1:-20}
    if ! [[ $seconds =~ ^[1-9][0-9]*$ ]] || [ $# -gt 1 ]; then
      echo "build.sh: fuzz wants a number of seconds, not \"$*\"" >&2; usage >&2; exit 2
    fi ;;
  help|-h|--help) usage; exit 0 ;;
  *) echo "build.sh: unknown verb \"$what\"" >&2; usage >&2; exit 2 ;;
esac

packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libncurses-dev libserialport-dev libsystemd-dev libasound2-dev libtomlplusplus-dev tmux scdoc dpkg-dev
          libmosquitto-dev nlohmann-json3-dev mosquitto mosquitto-clients shellcheck valgrind libsqlite3-dev sqlite3
          libcpp-httplib-dev libssl-dev chromium chromium-driver python3-selenium python3-jinja2 openssl curl)

# Installs those of the Debian packages named that are missing (as root), or names them.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}

# The clang++ of the machine: the unversioned one, otherwise the newest
# clang++-N; nothing when there is none.
machine_clang() {
  if command -v clang++ >/dev/null; then echo clang++; return; fi
  compgen -c clang++- | grep -E '^clang\+\+-[0-9]+$' | sort -t- -k2 -n | tail -n 1 || true
}

# The fuzz targets need clang and its fuzzer runtime, whichever version the
# machine has (Debian's default clang when it has none); the seeds are
# written by a Python script.
if [ "$what" = fuzz ]; then
  packages+=(python3)
  [ -n "$(machine_clang)" ] || packages+=(clang libclang-rt-dev)
fi
if [ "$what" = tidy ]; then packages+=(clang-tidy clang-format); fi
if [ "$what" = package ]; then packages+=(lintian); fi
install_missing "${packages[@]}"
# The format is checked before anything is built, so a badly formatted
# file is named at once.
if [ "$what" = tidy ]; then tools/check-format; fi
if [ "$what" = fuzz ]; then
  fuzz_cxx=$(machine_clang)
  # The fuzzer runtime of that very version.
  install_missing "libclang-rt-$("$fuzz_cxx" -dumpversion | cut -d. -f1)-dev"
fi

build=build
flags=()
targets=()
if [ "$what" = sanitize ]; then
  build="build-sanitize"
  flags=(-DKORVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
elif [ "$what" = fuzz ]; then
  build="build-fuzz"
  flags=(-DKORVEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
         -DCMAKE_CXX_COMPILER="$fuzz_cxx")
  targets=(--target korvel_fuzz)
fi
# CI builds with warnings as errors.
if [ "${CI:-}" = true ]; then flags+=(-DKORVEL_WERROR=ON); fi
# A new folder is made for Ninja, unless CMAKE_GENERATOR names another (CI
# makes one with CMake's default, as a newcomer without build.sh would); a
# folder keeps the generator it was made with.
generator=()
if [ ! -f "$build/CMakeCache.txt" ]; then generator=(-G "${CMAKE_GENERATOR:-Ninja}"); fi
cmake -S . -B "$build" "${generator[@]}" "${flags[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"

case "$what" in
  build) ;;
  test|sanitize)
    # The loop a developer runs every minute: everything but what waits in
    # real time on a terminal.
    if [ "${1:-}" = --quick ]; then shift; set -- -LE '^e2e$' "$@"; fi
    if [ "$what" = sanitize ]; then
      export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    fi
    # Two lanes, as the tests' resources name them. The tests that keep a
    # core busy take "cores": twice as many as the machine has run at once,
    # so that the few among them that wait on a pseudo-terminal leave none
    # idle. An end-to-end test spends its seconds waiting on a terminal and
    # keeps about a fiftieth of a core busy (a little more under the
    # sanitizers): each takes one of the "terminals", sixteen per core, and
    # runs beside the others, started first.
    n=$(nproc)
    cores=$(( n * 2 ))
    terminals=$(( n * 16 ))
    e2e=$(ctest --test-dir "$build" -N "$@" -L '^e2e$' | sed -n 's/^Total Tests: //p')
    resources=$PWD/$build/test-resources.json
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %d}], "terminals": [{"id": "0", "slots": %d}]}]}\n' \
      "$cores" "$terminals" >"$resources"
    # The tests write korvel.conf and the programs it names, which korvel
    # refuses when anyone but their owner may write them.
    umask 022
    ctest --test-dir "$build" --output-on-failure --resource-spec-file "$resources" \
      -j"$(( cores + (e2e < terminals ? e2e : terminals) ))" "$@" ;;
  run)
    exec tools/demo "$build" "$@" ;;
  fuzz)
    exec fuzz/run-all "$build" "$seconds" ;;
  tidy)
    exec tools/check-tidy "$build" ;;
  package)
    # The package's Depends are computed from the libraries the binaries link.
    made=$(cd "$build" && cpack -G DEB)
    deb=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$made")
    # Debian's checks of a package: an error, a warning or a note fails, but
    # for two notes that do not apply. The compiler builds some strings from
    # pieces, which read as misspelt words ("anothe", "packe"); and korvel
    # runs as a service under systemd only, which it tells when monitoring
    # has begun and whose watchdog it pings, so there is no init.d script.
    lintian --fail-on error,warning,info --display-info \
        --suppress-tags spelling-error-in-binary,package-supports-alternative-init-but-no-init.d-script "$deb"
    echo "$deb" ;;
esac
