#!/bin/sh
# Installs what the build and the tests need when it is missing (Debian packages).
set -e
need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v g++ >/dev/null 2>&1 || need="$need g++"
[ -d /usr/lib/x86_64-linux-gnu/cmake/GTest ] || [ -d /usr/lib/cmake/GTest ] || need="$need libgtest-dev libgmock-dev"
command -v tmux >/dev/null 2>&1 || need="$need tmux"
command -v ppmtopcx >/dev/null 2>&1 || need="$need netpbm"
[ -f /usr/include/nlohmann/json.hpp ] || need="$need nlohmann-json3-dev"
[ -f /usr/include/png.h ] || need="$need libpng-dev"
[ -f /usr/include/httplib.h ] || need="$need libcpp-httplib-dev"
command -v pkg-config >/dev/null 2>&1 || need="$need pkg-config"
# projectfile import decodes JPEG pictures with libjpeg-turbo and scales pictures with pixman.
[ -f /usr/include/jpeglib.h ] || need="$need libjpeg62-turbo-dev"
[ -f /usr/include/pixman-1/pixman.h ] || need="$need libpixman-1-dev"
[ -f /usr/include/nettle/sha2.h ] || need="$need nettle-dev"
# The build test checks the page's policy hashes with a second SHA-256, libcrypto's.
[ -f /usr/include/openssl/evp.h ] || need="$need libssl-dev"
# The package (make package) and the tests of the installed tree and of the package:
# dpkg-shlibdeps, man and lintian.
command -v dpkg-shlibdeps >/dev/null 2>&1 || need="$need dpkg-dev"
command -v man >/dev/null 2>&1 || need="$need man-db"
command -v lintian >/dev/null 2>&1 || need="$need lintian"
if [ -n "$need" ]; then
  echo "installing:$need"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need
fi

# With --fuzz, also clang and its runtime libraries with libFuzzer (for `make fuzz`).
if [ "${1:-}" = "--fuzz" ]; then
  need=""
  command -v clang++ >/dev/null 2>&1 || need="$need clang"
  if ! command -v clang++ >/dev/null 2>&1 ||
    [ ! -f "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]; then
    need="$need libclang-rt-dev"
  fi
  if [ -n "$need" ]; then
    echo "installing:$need"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need
  fi
fi

# With --format, also the clang-format that tools/check_format.sh checks with: one version,
# so that every machine formats alike.
if [ "${1:-}" = "--format" ]; then
  if ! command -v clang-format-14 >/dev/null 2>&1; then
    echo "installing: clang-format-14"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang-format-14
  fi
fi

# With --browser, also what the browser test of the HTML application needs: Debian's
# Chromium, Node.js and the npm packages of tests/browser (playwright-core drives the
# system's Chromium and never downloads a browser of its own; @axe-core/playwright runs the
# axe-core accessibility rules in it).
if [ "${1:-}" = "--browser" ]; then
  need=""
  command -v chromium >/dev/null 2>&1 || need="$need chromium"
  command -v node >/dev/null 2>&1 || need="$need nodejs"
  command -v npm >/dev/null 2>&1 || need="$need npm"
  if [ -n "$need" ]; then
    echo "installing:$need"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need
  fi
  browser_dir="$(cd "$(dirname "$0")/.." && pwd)/tests/browser"
  if [ ! -f "$browser_dir/node_modules/playwright-core/package.json" ] ||
    [ ! -f "$browser_dir/node_modules/@axe-core/playwright/package.json" ]; then
    echo "installing: npm packages of tests/browser"
    (cd "$browser_dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
  # ajv, which checks the JSON Schema of descriptions against projectfile pack.
  schema_dir="$(cd "$(dirname "$0")/.." && pwd)/tests/schema"
  if [ ! -f "$schema_dir/node_modules/ajv/package.json" ]; then
    echo "installing: npm packages of tests/schema"
    (cd "$schema_dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
