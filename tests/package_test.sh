#!/bin/sh
# The Debian package of the build, packed for the prefix /usr as `make package` packs it:
# - its file list is the install's: every file, folder and link that `cmake --install` puts
#   under /usr, with the same modes and link targets, owned by root, and nothing else;
# - its control fields name the package, the version, a maintainer and the C library;
# - two packs at one SOURCE_DATE_EPOCH give the same package, byte for byte;
# - lintian --pedantic finds no error and no warning, no section that stripping leaves
#   behind, no second licence; in a Release build, no missing hardening feature either.
# Usage: sh package_test.sh BUILD_DIR CMAKE CPACK BUILD_TYPE VERSION
set -u
[ $# -eq 5 ] || { echo "usage: $0 BUILD_DIR CMAKE CPACK BUILD_TYPE VERSION"; exit 2; }
BUILD=$(cd "$1" && pwd) || { echo "FAIL: no folder $1"; exit 1; }
CMAKE=$2
CPACK=$3
BUILD_TYPE=$4
VERSION=$5

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
fail() {
  echo "FAIL: $1"
  [ -n "${OUT:-}" ] && printf '%s\n' "--- output:" "$OUT"
  exit 1
}
command -v lintian >/dev/null 2>&1 ||
  fail "lintian is missing (tools/setup.sh installs it; make test runs it)"

# pack DIR: the package, made into DIR with every file dated at one moment.
pack() {
  OUT=$(SOURCE_DATE_EPOCH=1766620800 "$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" \
    -D CPACK_PACKAGING_INSTALL_PREFIX=/usr -B "$1" 2>&1) || fail "cpack -G DEB into $1"
  deb=$(ls "$1"/qz_*.deb 2>/dev/null)
  [ -f "$deb" ] || fail "cpack made no qz_*.deb in $1"
}
pack "$WORK/first"
first=$deb
pack "$WORK/second"
cmp -s "$first" "$deb" || fail "two packs at one SOURCE_DATE_EPOCH differ"

# The package's entries as "MODE OWNER PATH[ -> TARGET]", and the install's in the same form.
packed=$(dpkg-deb -c "$first" | awk '{
    path = $6; for (i = 7; i <= NF; i++) path = path " " $i
    sub(/^\.\//, "", path); sub(/\/$/, "", path)
    if (path != "") print $1, $2, path
  }' | LC_ALL=C sort)
OUT=$(DESTDIR="$WORK/installed" "$CMAKE" --install "$BUILD" --prefix /usr 2>&1) ||
  fail "cmake --install --prefix /usr"
installed=$(cd "$WORK/installed" && find . -mindepth 1 -printf '%M root/root %P -> %l\n' |
  sed 's/ -> $//' | LC_ALL=C sort)
OUT=""
[ "$packed" = "$installed" ] || fail "the package holds:
$packed
the install:
$installed"
printf '%s\n' "$packed" | grep -q " root/root usr/share/qz/templates/html/generator -> " ||
  fail "the package holds no generator link"

control=$(dpkg-deb -f "$first" Package Version Maintainer Depends)
OUT=$control
printf '%s\n' "$control" | grep -qx "Package: qz" || fail "package name"
printf '%s\n' "$control" | grep -qx "Version: $VERSION" || fail "package version"
printf '%s\n' "$control" | grep -q "^Maintainer: .*<.*@.*>" || fail "no maintainer contact"
printf '%s\n' "$control" | grep -q "^Depends: .*libc6" || fail "no runtime dependencies"
OUT=""

# lintian: no error or warning, and on a Release build (hardened as Debian builds) no
# hardening tag either; that Release builds are compiled with _FORTIFY_SOURCE is checked
# from the build's flags too.
OUT=$(lintian --pedantic -I --tag-display-limit 0 "$first" 2>&1)
status=$?
[ $status -le 1 ] || fail "lintian could not check the package (status $status)"
faults=$(printf '%s\n' "$OUT" | grep -E '^[EW]: |binary-has-unneeded-section|extra-license-file')
[ -z "$faults" ] || fail "lintian finds:
$faults"
if [ "$BUILD_TYPE" = Release ]; then
  faults=$(printf '%s\n' "$OUT" | grep ' hardening-')
  [ -z "$faults" ] || fail "lintian finds on a Release build:
$faults"
  grep -rqs -- '-D_FORTIFY_SOURCE=2' "$BUILD/generator" "$BUILD/indexers" ||
    grep -qs -- '-D_FORTIFY_SOURCE=2' "$BUILD/build.ninja" ||
    fail "the Release build compiles without -D_FORTIFY_SOURCE=2"
fi
echo "package as installed, reproducible, and accepted by lintian"
