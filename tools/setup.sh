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
if [ -n "$need" ]; then
  echo "installing:$need"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need
fi
