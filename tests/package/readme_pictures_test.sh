#!/bin/sh
# Makes the README's pictures again and compares them with the committed ones.
set -eu
source=$1
build=$2
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
sh "$source/tools/readme-pictures.sh" "$build" "$fresh" >/dev/null
status=0
for picture in "$source"/docs/pictures/*; do
  name=$(basename "$picture")
  cmp -s "$picture" "$fresh/$name" || { echo "differs: docs/pictures/$name (run tools/readme-pictures.sh)" >&2; status=1; }
done
[ "$(ls "$fresh" | wc -l)" -eq "$(ls "$source/docs/pictures" | wc -l)" ] || { echo "a picture is missing" >&2; status=1; }
exit $status
