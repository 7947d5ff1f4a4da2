#!/bin/sh
# Regenerates the expected shots of the end-to-end scenarios from the
# viewer as it stands: run it after a deliberate change, then look at every
# PNG in expected/ before committing.
#   tests/viewer/data/regenerate.sh [path/to/artview]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
artview=${1:-$root/build/artview/artview}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f "$here"/expected/*
for scenario in "$here"/*.scenario; do
  rm -rf "$work/pack"
  cp -r "$root/pack" "$work/pack"
  (cd "$work/pack" && PCSERVICES_DISPLAY=headless PCSERVICES_OUT="$here/expected" "$artview" < "$scenario" > /dev/null)
done
rm -f "$here"/expected/*.txt
