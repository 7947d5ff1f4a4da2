#!/bin/sh
# Builds the Debian package, unpacks it into a scratch root and runs each
# installed program headless to its normal end.
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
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

# The viewer in the installed demo pack: leave the menu at once.
out=$(cd "$pack" && printf 'key Esc\nidle\nkey Esc\n' | PCSERVICES_DISPLAY=headless "$bin/artview") || fail "artview exit code $?"
echo "$out" | head -1 | grep -q "^VELTiX ANSI Viewer" || fail "artview printed: $out"

# The intros: a key typed ahead ends each of them.
for intro in picintro logointro; do
  [ -x "$bin/$intro" ] || fail "$intro is not installed"
  printf 'key Space\n' | PCSERVICES_DISPLAY=headless PCSERVICES_LIMIT_MS=60000 "$bin/$intro" >/dev/null ||
    fail "$intro exit code $?"
done

# The catalogue maker: a new catalogue for a copy of the installed pack, then
# the viewer in it.
test -f "$scratch/root/usr/share/man/man1/artcatalogue.1" || fail "artcatalogue.1 is not installed"
cp -r "$pack" "$scratch/copy"
"$bin/artcatalogue" --force "$scratch/copy" >/dev/null || fail "artcatalogue exit code $?"
out=$(cd "$scratch/copy" && printf 'key Esc\nidle\nkey Esc\n' | PCSERVICES_DISPLAY=headless "$bin/artview") ||
  fail "artview on the new catalogue: exit code $?"
