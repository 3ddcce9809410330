#!/bin/sh
# The JSON Schema of descriptions and projectfile pack agree on a table of good and bad
# descriptions (tests/schema/schema_test.mjs, with ajv from tests/schema/node_modules).
#
#   sh tests/schema_test.sh BINDIR
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 BINDIR" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
missing=""
command -v node >/dev/null 2>&1 || missing="$missing node"
[ -f "$src/tests/schema/node_modules/ajv/package.json" ] || missing="$missing ajv"
if [ -n "$missing" ]; then
  echo "missing:$missing (tools/setup.sh --browser installs them; make test runs it)" >&2
  exit 1
fi
exec node "$src/tests/schema/schema_test.mjs" "$1"
