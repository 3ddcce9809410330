#!/bin/sh
# Makes the sample project's pictures with netpbm: the icon pictures (*.PCC, 128 x 96 pixels)
# and the harbour picture HARBOUR.PCX (640 x 360). They were made once and are kept in the
# repository; run this again only to change them.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# picture NAME WIDTH HEIGHT BACKGROUND SCRIPT: draws SCRIPT (ppmdraw) on a plain background.
picture() {
  ppmmake "$4" "$2" "$3" >"$tmp/plain.ppm"
  ppmdraw -script "$5" "$tmp/plain.ppm" >"$tmp/drawn.ppm"
  ppmtopcx "$tmp/drawn.ppm" >"$1" 2>/dev/null
}

sea='setcolor rgb:20/50/a0; filledrectangle 0 64 128 32;'
label() { echo "setcolor white; text 6 90 11 0 \"$1\";"; }

picture ANCHOR.PCC 128 96 '#a0d0f0' "$sea
  setcolor rgb:30/30/30;
  circle 64 14 6; line 64 20 64 70; line 63 20 63 70; line 65 20 65 70;
  line 44 30 84 30; line 44 31 84 31;
  spline3 34 50 40 72 64 72; spline3 94 50 88 72 64 72;
  line 34 50 30 56; line 94 50 98 56;
  $(label SHIPS)"

picture MAP.PCC 128 96 rgb:f0/e0/b0 "
  setcolor rgb:20/50/a0; filledrectangle 0 0 50 80; filledrectangle 50 50 78 30;
  setcolor rgb:60/a0/40; filledrectangle 60 8 50 30;
  setcolor rgb:a0/30/20; line 20 70 100 20; line 21 70 101 20;
  circle 100 20 4;
  setcolor black; filledrectangle 0 80 128 16;
  $(label MAP)"

picture STEAMER.PCC 128 96 '#a0d0f0' "$sea
  setcolor black; filledrectangle 14 52 100 14;
  setcolor white; filledrectangle 34 38 56 14;
  setcolor rgb:c0/20/20; filledrectangle 50 18 12 20; filledrectangle 70 18 12 20;
  $(label STEAMER)"

picture SAILBOAT.PCC 128 96 '#a0d0f0' "$sea
  setcolor rgb:80/40/10; filledrectangle 30 56 70 10; line 64 8 64 56;
  setcolor white; filledrectangle 66 14 4 38; filledrectangle 70 22 6 30;
  filledrectangle 76 30 6 22; filledrectangle 82 38 6 14;
  filledrectangle 52 24 10 28; filledrectangle 44 36 8 16;
  $(label SAILBOAT)"

picture TUG.PCC 128 96 '#a0d0f0' "$sea
  setcolor rgb:c0/20/20; filledrectangle 24 52 80 14;
  setcolor rgb:f0/f0/f0; filledrectangle 44 34 36 18;
  setcolor black; filledrectangle 56 20 10 14;
  setcolor rgb:30/30/30; circle 30 60 5;
  $(label TUG)"

picture FERRY.PCC 128 96 '#a0d0f0' "$sea
  setcolor white; filledrectangle 8 44 112 22;
  setcolor rgb:20/50/a0; filledrectangle 14 48 100 4;
  setcolor white; filledrectangle 28 30 72 14;
  setcolor rgb:f0/c0/20; filledrectangle 86 18 10 12;
  $(label FERRY)"

picture TRAWLER.PCC 128 96 '#a0d0f0' "$sea
  setcolor rgb:20/70/30; filledrectangle 20 52 88 14;
  setcolor white; filledrectangle 72 34 24 18;
  setcolor rgb:80/40/10; line 40 10 40 52; line 40 10 108 60; line 40 10 12 60;
  $(label TRAWLER)"

# The harbour: a lighthouse on the left (columns 60 to 140) and the fish market on the right
# (columns 400 to 560, rows 200 to 300); the rectangle items of the sample lie over them.
picture HARBOUR.PCX 640 360 '#a0d0f0' "
  setcolor rgb:20/50/a0; filledrectangle 0 240 640 120;
  setcolor rgb:90/90/90; filledrectangle 0 300 640 60;
  setcolor rgb:60/60/60; filledrectangle 40 290 120 10;
  setcolor white; filledrectangle 80 80 40 210;
  setcolor rgb:c0/20/20; filledrectangle 80 120 40 30; filledrectangle 80 200 40 30;
  setcolor rgb:f0/e0/40; filledrectangle 70 60 60 20;
  setcolor black; filledrectangle 76 50 48 10;
  setcolor rgb:b0/70/30; filledrectangle 400 210 160 90;
  setcolor rgb:70/30/10; filledrectangle 390 190 180 20;
  setcolor white; text 420 260 18 0 FISH;
  setcolor black; filledrectangle 250 220 110 20; filledrectangle 290 196 40 24;
  setcolor white; text 20 30 20 0 \"THE HARBOUR\";"
