#!/usr/bin/env bash
# Installs the Debian 12 packages Quarn needs to build and run it ("run") or also to test it ("test", the
# default). Idempotent: packages already present are skipped, and apt is not touched at all when nothing
# is missing. The check is one dpkg-query call, so that scripts/run.sh can afford it at every start.
set -euo pipefail

# What building and running the program needs (scripts/run.sh) ...
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  libgpgme-dev gnupg
  libgsf-1-dev
  libasound2-dev libsndfile1-dev libxcb1-dev
  fonts-dejavu-core dbus
  zlib1g-dev xfonts-base
)
# ... and what the tests and benchmarks need besides (scripts/test.sh).
if [ "${1:-test}" = test ]; then
  packages+=(
    git qt6-l10n-tools qt6-tools-dev-tools
    libgtest-dev libgmock-dev libbenchmark-dev
    libjpeg62-turbo-dev libpcre2-dev
    bdf2psf xvfb openbox xdotool
    python3-olefile python3-gi libglib2.0-bin
    direwolf
  )
elif [ "$1" != run ]; then
  echo "usage: setup-deps.sh [run|test]" >&2
  exit 2
fi

# "name:status" for every package dpkg knows, blank-separated; unknown names only complain on stderr.
installed=" $(dpkg-query -W -f='${Package}:${db:Status-Status} ' "${packages[@]}" 2>/dev/null || true) "
missing=()
for p in "${packages[@]}"; do
  if [[ "$installed" != *" $p:installed "* ]]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-deps: all packages present"
  exit 0
fi

echo "setup-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
