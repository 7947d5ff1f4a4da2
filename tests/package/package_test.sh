#!/bin/sh
# Builds the Debian package, unpacks it into a scratch root and runs each
# installed program headless to its normal end.
#
#   package_test.sh BUILD PACK_FOLDER PACK_FILE...
#
# A stray file in the pack folder while the package is made (as a shot of a
# headless run would be) must stay out of it: the package's pack holds
# exactly the PACK_FILEs.
set -eu
build=$1
source_pack=$2
shift 2
scratch=$(mktemp -d)
stray="$source_pack/stray-shot-$$.png"
cleanup() { rm -rf "$scratch" "$stray"; }
trap cleanup EXIT
trap 'cleanup; exit 1' INT TERM

: >"$stray"
(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
rm -f "$stray"
deb=$(ls "$scratch"/out/*.deb)
dpkg-deb --info "$deb" | grep -q "Package: artpack"
dpkg-deb -x "$deb" "$scratch/root"
bin="$scratch/root/usr/bin"
pack="$scratch/root/usr/share/artpack/pack"
test -x "$bin/artview"
test -f "$scratch/root/usr/share/man/man1/artview.1"
test -f "$scratch/root/usr/share/man/man7/pcservices.7"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

printf '%s\n' "$@" | sort >"$scratch/expected"
ls "$pack" | sort >"$scratch/shipped"
diff "$scratch/expected" "$scratch/shipped" >&2 || fail "the package's pack is not the pack's own files (< expected, > shipped)"

# The viewer in the installed demo pack: leave the menu at once.
out=$(cd "$pack" && printf 'key Esc\nidle\nkey Esc\n' | PCSERVICES_DISPLAY=headless "$bin/artview") || fail "artview exit code $?"
echo "$out" | head -1 | grep -q "^VELTiX ANSI Viewer" || fail "artview printed: $out"

# The intros: a key typed ahead ends each of them.
for intro in picintro logointro; do
  [ -x "$bin/$intro" ] || fail "$intro is not installed"
  printf 'key Space\n' | PCSERVICES_DISPLAY=headless PCSERVICES_LIMIT_MS=60000 "$bin/$intro" >/dev/null ||
    fail "$intro exit code $?"
done
