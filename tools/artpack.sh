#!/bin/sh
# Sets up a Debian machine for the art pack, builds it, and either runs the
# viewer in the demo pack (demo) or runs every test (test).
set -eu

usage() {
  echo "usage: tools/artpack.sh demo|test" >&2
  exit 2
}
[ $# -eq 1 ] || usage
task=$1
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# What the build needs, and what the tests need on top of it.
build_packages="build-essential cmake pkg-config libsdl2-dev libasound2-dev libpng-dev zlib1g-dev console-data"
test_packages="googletest libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev xvfb xauth xdotool evilwm imagemagick tmux"

install_missing() {
  missing=""
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
  done
  [ -z "$missing" ] && return 0
  echo "installing:$missing"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
}

case "$task" in
  demo)
    install_missing $build_packages
    cmake -S "$root" -B "$root/build" -DARTPACK_TESTS=OFF -DARTPACK_BENCHMARKS=OFF >/dev/null
    cmake --build "$root/build" -j "$jobs"
    cd "$root/pack"
    exec "$root/build/artview/artview"
    ;;
  test)
    install_missing $build_packages $test_packages
    cmake -S "$root" -B "$root/build" >/dev/null
    cmake --build "$root/build" -j "$jobs"
    ctest --test-dir "$root/build" -j "$jobs" --output-on-failure
    # Once more under AddressSanitizer and UndefinedBehaviorSanitizer.
    cmake -S "$root" -B "$root/build-sanitize" -DARTPACK_SANITIZE=ON -DARTPACK_BENCHMARKS=OFF \
      -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build "$root/build-sanitize" -j "$jobs"
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$root/build-sanitize" -j "$jobs" --output-on-failure
    ;;
  *) usage ;;
esac
