#!/usr/bin/env bash
# Engraves the pieces of tests/data/engraved/musicxml/ again into the page sets of tests/data/engraved/pages/, as
# they are committed: every piece in Leipzig, Bravura and Leland clean, and in Leipzig and Bravura degraded with the
# piece's own seed (tests/data/engraved/pieces.txt). The pages are engraved by verovio, not by the program's own
# painter, so that recognition is measured on music set by another program in other music fonts.
# Installs what it needs first: the Debian packages tests/data/engraved/render-pages.sh names, and verovio (pinned)
# from the npm registry into the cache folder.
#   usage: scripts/render-engraved.sh [--jobs N] [SET...]      SET: leipzig bravura leland leipzig-degraded
#                                                                    bravura-degraded (all of them by default)
#   e.g.   scripts/render-engraved.sh --jobs 4 leipzig
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

corpus="$root/tests/data/engraved"
all_sets=(leipzig bravura leland leipzig-degraded bravura-degraded)
jobs=4
sets=()
while (($#)); do
  case "$1" in
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) case " ${all_sets[*]} " in *" $1 "*) sets+=("$1"); shift ;; *) echo "render-engraved: no such set: $1" >&2; exit 2 ;; esac ;;
  esac
done
((${#sets[@]})) || sets=("${all_sets[@]}")

# Debian's ImageMagick, not a convert earlier on PATH that is some other program.
export PATH="/usr/bin:$PATH"
packages=(librsvg2-bin imagemagick woff2 fontconfig fonts-liberation2)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if ((${#missing[@]})); then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "render-engraved: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

install_verovio render-engraved
export VEROVIO_NODE_MODULES="$verovio_dir/node_modules"

# One line per page set to make: SET PIECE SEED.
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
for set in "${sets[@]}"; do
  grep -v '^#' "$corpus/pieces.txt" | while read -r piece seed; do echo "$set $piece $seed"; done
done > "$work/todo"

render_one() {
  local set=$1 piece=$2 seed=$3 font options=()
  font=${set%-degraded}; font=${font^}
  [ "$set" = "${set%-degraded}" ] || options=(--degrade "$seed")
  local out="$corpus/pages/$set/$piece"
  rm -rf "$out"
  bash "$corpus/render-pages.sh" --font "$font" "${options[@]}" -o "$out" "$corpus/musicxml/$piece.musicxml" >/dev/null 2>"$out.log" \
    || { echo "render-engraved: $set $piece failed:" >&2; cat "$out.log" >&2; rm -f "$out.log"; return 1; }
  rm -f "$out.log"
  echo "render-engraved: $set $piece: $(ls "$out" | wc -l) page(s)"
}
export -f render_one
export corpus
mkdir -p "$corpus/pages"
for set in "${sets[@]}"; do mkdir -p "$corpus/pages/$set"; done
xargs -P "$jobs" -L 1 bash -c 'render_one "$@"' _ < "$work/todo"
echo "render-engraved: $(find "$corpus/pages" -name 'page-*.tif' | wc -l) pages in $corpus/pages"
