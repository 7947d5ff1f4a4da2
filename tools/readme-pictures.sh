#!/bin/sh
# Makes the pictures of the README from the demo pack with the headless
# machine: the opening screen, the menu, a piece of art, the lighthouse whole
# as artrender draws it, the menu of a pack catalogued by artcatalogue, a
# frame of each intro, and an animated GIF of each intro from a run of shots.
# Usage: tools/readme-pictures.sh [BUILD_FOLDER] [OUTPUT_FOLDER]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs/pictures}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

headless() {  # program, folder, scenario
  (cd "$2" && printf '%b' "$3" | PCSERVICES_DISPLAY=headless PCSERVICES_OUT="$work" "$1" >/dev/null 2>&1) || true
}

# The viewer: opening screen, menu, the night owl.
headless "$build/artview/artview" "$root/pack" \
  'idle\nshot opener\nkey Space\nidle\nshot menu\nkey Down Down Down Down Down Enter\nidle\nshot art\nkey Esc\nidle\nkey q\n'
cp "$work/opener.png" "$out/artview-opener.png"
cp "$work/menu.png" "$out/artview-menu.png"
cp "$work/art.png" "$out/artview-art.png"

# The lighthouse whole, as artrender draws it.
"$build/tools/artrender/artrender" -o "$work" "$root/pack/TOWER.ANS"
cp "$work/TOWER.png" "$out/artrender-tower.png"

# A made-up pack as a user gets one, with long names, a folder and SAUCE
# records, catalogued by artcatalogue: its menu two lines down.
made="$work/nightfall-0194"
mkdir -p "$made/logos"
cp "$root/pack/LOADBG.VLX" "$made/"
i=0
for art in "$root"/pack/*.ANS; do
  i=$((i + 1))
  case $i in
    1) name="harbour at night.ans" title="Night over the harbour" author=Glimmerfox ;;
    2) name="Neon City.ans" title="Neon city" author=Tarko ;;
    3) name="sunrise.ans" title="Sunrise over the bay" author=Hexnail ;;
    4) name="the long way home.ans" title="The long way home" author=Hexnail ;;
    5) name="logos/acme.ans" title="Acme logo" author=Glimmerfox ;;
    *) break ;;
  esac
  cp "$art" "$made/$name"
  "$build/tools/sauce/addsauce" "$made/$name" --title "$title" --author "$author" --group Nightfall --date 19940101
done
"$build/tools/artcatalogue/artcatalogue" "$made" >/dev/null
headless "$build/artview/artview" "$made" 'idle\nkey Down Down\nidle\nshot catalogue\nkey q\n'
cp "$work/catalogue.png" "$out/artcatalogue-menu.png"

# The intros: a run of shots, one every 40 ms of machine time.
for intro in picintro logointro; do
  [ -x "$build/$intro/$intro" ] || continue
  scenario='wait 1500\n'
  i=0
  while [ $i -lt 50 ]; do
    scenario="${scenario}shot $intro-$(printf %03d $i)\nwait 40\n"
    i=$((i + 1))
  done
  headless "$build/$intro/$intro" "$work" "${scenario}key Space\n"
  cp "$work/$intro-025.png" "$out/$intro.png"
  # GIFs carry no dates, so a second run gives the same bytes.
  convert -delay 4 -loop 0 "$work"/$intro-0*.png +set date:create +set date:modify "$out/$intro.gif"
done
echo "pictures in $out"
