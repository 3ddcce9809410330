#!/bin/sh
# Builds the demo application: packs the sample description, indexes it and generates it with
# the HTML templates into OUTDIR, then names the page and counts its screens and items.
#   tools/demo.sh BINDIR OUTDIR
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 BINDIR OUTDIR" >&2
  exit 1
fi
src=$(cd "$(dirname "$0")/.." && pwd)
bindir=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)

for program in projectfile indexer generator; do
  if [ ! -x "$bindir/$program" ]; then
    echo "$0: $bindir/$program is missing: build first (make build)" >&2
    exit 1
  fi
done

# The generator reads its fragments from the folder it was started from, so a link to it
# beside copies of the templates makes that folder the template folder.
rm -f "$out"/qzproto.f?? "$out/generator" "$out/index.html" "$out"/sample.*
cp "$src"/templates/html/qzproto.f?? "$out/"
ln -s "$bindir/generator" "$out/generator"

# The sample's pictures are named relative to the project, so every program runs there.
cp -R "$src/examples/." "$out/"
cd "$out"
"$bindir/projectfile" pack sample.json sample
"$bindir/indexer" sample >indexer.log
status=0
"$out/generator" sample /SPAWNED >generator.log || status=$?
if [ "$status" -ne 0 ]; then
  cat generator.log >&2
  echo "$0: generator ended with status $status" >&2
  exit 1
fi
cp sample.qzs index.html

# The page's data lines: one "screen=" per screen, one "item=" per item.
screens=$(grep -c '^screen=' index.html || true)
items=$(grep -c '^item=' index.html || true)
areas=$(grep -c -E '^item=(picture|document)' index.html || true)
echo "The demo application is $out/index.html"
echo "  $screens screens, $items items ($((items - areas)) buttons, $areas pictures and documents)"
echo "  Open it in a browser: file://$out/index.html"
if [ -s sample.ERR ]; then
  echo "  Icon pictures that could not be read are listed in $out/sample.ERR."
fi
