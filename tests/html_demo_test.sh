#!/bin/sh
# The HTML application in a browser: builds the demo (projectfile build of
# examples/sample.json) beside BINDIR, then drives it in headless Chromium.
#   sh tests/html_demo_test.sh BINDIR
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 BINDIR" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
bindir=$(cd "$1" && pwd)
demo="$(dirname "$bindir")/demo"

missing=""
command -v node >/dev/null 2>&1 || missing="$missing node"
command -v chromium >/dev/null 2>&1 || missing="$missing chromium"
[ -f "$src/tests/browser/node_modules/playwright-core/package.json" ] ||
  missing="$missing playwright-core"
[ -f "$src/tests/browser/node_modules/@axe-core/playwright/package.json" ] ||
  missing="$missing @axe-core/playwright"
if [ -n "$missing" ]; then
  echo "missing:$missing (tools/setup.sh --browser installs them; make test runs it)" >&2
  exit 1
fi

# The folder is the test's own; one left by an earlier layout of the demo (which held the
# project's files beside the page) would be refused as holding files build did not make.
rm -rf "$demo"
"$bindir/projectfile" build "$src/examples/sample.json" "$demo" >/dev/null
exec node "$src/tests/browser/html_demo_test.mjs" "$bindir" "$demo"
