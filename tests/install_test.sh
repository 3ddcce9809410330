#!/bin/sh
# The installed tree, used as a user has it: installed into a temporary prefix (and staged
# under DESTDIR), then moved, so that nothing of the build can be reached through it, it holds
# exactly the programs, the HTML template set with its link to the generator, the manual
# pages and the documents; with only those files the sample is packed, indexed by both index
# builders and generated through share/qz/templates/html/generator, and the application is
# the one the build's own programs make with the templates of the source tree; projectfile
# build finds the installed template set. Every manual page renders without a warning. The
# Debian package holds the same files as the install.
# Usage: sh install_test.sh BUILD_DIR SOURCE_DIR CMAKE CPACK INSTALL_PREFIX VERSION
set -u
[ $# -eq 6 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR CMAKE CPACK INSTALL_PREFIX VERSION"; exit 2; }
BUILD=$(cd "$1" && pwd) || { echo "FAIL: no folder $1"; exit 1; }
SRC=$(cd "$2" && pwd) || { echo "FAIL: no folder $2"; exit 1; }
CMAKE=$3
CPACK=$4
CONFIGURED_PREFIX=$5
VERSION=$6

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
fail() {
  echo "FAIL: $1"
  [ -n "${OUT:-}" ] && printf '%s\n' "--- output:" "$OUT"
  exit 1
}

# What an installation holds, below its prefix ("@" marks a link).
EXPECTED="bin/generator
bin/indexer
bin/projectfile
bin/textindexer
share/doc/qz/LICENSE
share/doc/qz/README.md
share/man/man1/generator.1.gz
share/man/man1/indexer.1.gz
share/man/man1/projectfile.1.gz
share/man/man1/textindexer.1.gz
share/qz/description.schema.json
share/qz/templates/html/generator@
$(i=1; while [ $i -le 19 ]; do printf 'share/qz/templates/html/qzproto.f%02d\n' $i; i=$((i + 1)); done)"

# listing DIR: every file and link below DIR, links marked with "@", sorted.
listing() {
  (cd "$1" && find . ! -type d | sed 's|^\./||' | sort | while read -r f; do
    if [ -L "$f" ]; then echo "$f@"; else echo "$f"; fi
  done)
}

# Installed with --prefix, and staged under DESTDIR with a prefix of its own.
OUT=$("$CMAKE" --install "$BUILD" --prefix "$WORK/prefix" 2>&1) || fail "cmake --install --prefix"
OUT=$(DESTDIR="$WORK/stage" "$CMAKE" --install "$BUILD" --prefix /opt/qz 2>&1) ||
  fail "cmake --install with DESTDIR"
OUT=""
for tree in "$WORK/prefix" "$WORK/stage/opt/qz"; do
  got=$(listing "$tree")
  [ "$got" = "$EXPECTED" ] || fail "$tree holds:
$got
expected:
$EXPECTED"
  link=$(readlink "$tree/share/qz/templates/html/generator")
  case "$link" in
    /*) fail "the generator link in $tree is absolute: $link" ;;
  esac
  [ "$tree/share/qz/templates/html/$link" -ef "$tree/bin/generator" ] ||
    fail "the generator link in $tree leads to $link, not to bin/generator"
done

# The installed tree moved elsewhere still works: nothing in it names where it was installed.
mv "$WORK/prefix" "$WORK/moved"
INST="$WORK/moved"

# The sample through the installed programs alone, from the project's folder.
mkdir "$WORK/installed"
cp -R "$SRC/examples/." "$WORK/installed/"
cd "$WORK/installed"
OUT=$(PATH=/usr/bin:/bin "$INST/bin/projectfile" pack sample.json sample 2>&1) ||
  fail "installed projectfile pack"
OUT=$(PATH=/usr/bin:/bin "$INST/bin/textindexer" sample 2>&1) || fail "installed textindexer"
[ -s sample.qze ] || fail "installed textindexer wrote no index"
OUT=$(PATH=/usr/bin:/bin "$INST/bin/indexer" sample 2>&1) || fail "installed indexer"
OUT=$(PATH=/usr/bin:/bin "$INST/share/qz/templates/html/generator" sample /SPAWNED </dev/null 2>&1) ||
  fail "generator through share/qz/templates/html/generator ended with status $?"
grep -q '^screen=start_up' sample.qzs || fail "the application has no first screen"

# The same through the build's programs and the source tree's templates.
mkdir "$WORK/built" "$WORK/built/prog"
cp -R "$SRC/examples/." "$WORK/built/"
cp "$SRC"/templates/html/qzproto.f?? "$WORK/built/prog/"
ln -s "$BUILD/bin/generator" "$WORK/built/prog/generator"
cd "$WORK/built"
OUT=$("$BUILD/bin/projectfile" pack sample.json sample 2>&1 && "$BUILD/bin/indexer" sample 2>&1 &&
  prog/generator sample /SPAWNED </dev/null 2>&1) || fail "the build's programs on the sample"
OUT=""
for f in sample.qzh sample.qzv sample.qzg sample.qze sample.qzs sample.qzt; do
  cmp -s "$WORK/built/$f" "$WORK/installed/$f" || fail "$f of the installed programs differs"
done

# projectfile build finds the installed programs and template set from its own folder, and
# makes the page the build tree's projectfile makes.
cd "$WORK/installed"
OUT=$(PATH=/usr/bin:/bin "$INST/bin/projectfile" build sample.json page 2>&1) ||
  fail "installed projectfile build"
printf '%s\n' "$OUT" | grep -qF "$INST/share/qz/templates/html" ||
  fail "installed projectfile build did not use the installed templates"
cd "$WORK/built"
OUT=$("$BUILD/bin/projectfile" build sample.json page 2>&1) || fail "the build's projectfile build"
OUT=""
cmp -s "$WORK/built/page/index.html" "$WORK/installed/page/index.html" ||
  fail "the page of the installed projectfile build differs"

# Every manual page is gzipped and renders without a warning, under its own name.
for page in generator indexer textindexer projectfile; do
  file="$INST/share/man/man1/$page.1.gz"
  gzip -t "$file" 2>/dev/null || fail "$page.1.gz is not gzipped"
  OUT=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  [ -z "$OUT" ] || fail "man -l $page.1.gz warns"
  OUT=$(MANWIDTH=80 man -l "$file" 2>&1)
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" DIAGNOSTICS; do
    printf '%s\n' "$OUT" | grep -q "^$section" || fail "man -l $page.1.gz has no $section"
  done
  printf '%s\n' "$OUT" | grep -q "^ *$page " || fail "man -l $page.1.gz does not name $page"
done
OUT=""

# The Debian package holds what an installation under the configured prefix holds.
OUT=$(DESTDIR="$WORK/configured" "$CMAKE" --install "$BUILD" 2>&1) || fail "cmake --install"
OUT=$("$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/package" 2>&1) ||
  fail "cpack -G DEB"
deb=$(ls "$WORK"/package/qz_*.deb 2>/dev/null)
[ -f "$deb" ] || fail "cpack made no qz_*.deb"
dpkg-deb -x "$deb" "$WORK/unpacked" || fail "dpkg-deb -x"
installed=$(listing "$WORK/configured")
packed=$(listing "$WORK/unpacked")
OUT=""
[ "$packed" = "$installed" ] || fail "the package holds:
$packed
the install:
$installed"
[ "$(readlink "$WORK/unpacked$CONFIGURED_PREFIX/share/qz/templates/html/generator")" = \
  "$(readlink "$WORK/configured$CONFIGURED_PREFIX/share/qz/templates/html/generator")" ] ||
  fail "the package's generator link differs from the install's"
control=$(dpkg-deb -f "$deb" Package Version Maintainer Depends)
OUT=$control
printf '%s\n' "$control" | grep -qx "Package: qz" || fail "package name"
printf '%s\n' "$control" | grep -qx "Version: $VERSION" || fail "package version"
printf '%s\n' "$control" | grep -q "^Maintainer: .*<.*@.*>" || fail "no maintainer contact"
printf '%s\n' "$control" | grep -q "^Depends: .*libc6" || fail "no runtime dependencies"
echo "installed tree, its programs, manual pages and package as expected"
