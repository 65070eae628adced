#!/usr/bin/env bash
# Installs what Parlivento needs to build, test and run on Debian: the packages that are missing, then the
# music font Bravura from the npm registry into a cache folder. Safe to run again: it only adds what is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

packages=(
  # build tools and test frameworks
  build-essential clang cmake ninja-build pkg-config ccache libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev libtiff-dev libtiff-tools libgs10 libsane-dev
  libfluidsynth-dev timgm6mb-soundfont librtmidi-dev libasound2-dev
  # fonts, the icon theme the program falls back to, display for headless runs, checkers used by tests
  fonts-liberation2 fonts-dejavu-core breeze-icon-theme xvfb xauth libxml2-utils midicsv python3-mido poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The machine may bring its own Node.js and npm, which Debian's npm package conflicts with.
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if ((${#missing[@]})); then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "deps: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Bravura (SIL Open Font Licence), checked against the digest of its font file.
cache="$bravura_dir"
if [ ! -f "$cache/bravura.otf" ] || [ ! -f "$cache/metadata.json" ] || [ ! -f "$cache/LICENSE.txt" ]; then
  echo "deps: fetching the Bravura font $bravura_version"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "@vexflow-fonts/bravura@$bravura_version" >/dev/null)
  tar -xzf "$work"/*.tgz -C "$work"
  echo "$bravura_sha256  $work/package/bravura.otf" | sha256sum --check --quiet
  mkdir -p "$cache"
  cp "$work/package/bravura.otf" "$work/package/metadata.json" "$work/package/LICENSE.txt" "$cache/"
fi
