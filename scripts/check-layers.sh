#!/usr/bin/env bash
# Fails, naming each place, when a source file includes a header of a layer above its own (README.md, "Layers").
# The layers, bottom to top, and the folders each may include besides its own: a layer includes only layers
# below it, so every layer builds and tests without the ones above. CMakeLists.txt links the same way.
# Run by .ci/run before the tests.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# folder: layer
declare -A layer=(
  [platform]=platform [core]=core [image]=image [recognition]=recognition
  [score]=model [notation]=model [undo]=model [midi]=model [render]=model
  [exchange]=exchange [playback]=playback [editor]=app [dialogs]=app [shell]=app [midiview]=app [imageview]=app [recogbuild]=app [console]=app [tools]=tools
)
# layer: the layers it may include
declare -A below=(
  [platform]="platform"
  [core]="core platform"
  [image]="image core platform"
  [recognition]="recognition image core platform"
  [model]="model image core platform"
  [exchange]="exchange model image core platform"
  [playback]="playback model image core platform"
  [app]="app exchange playback recognition model image core platform"
  [tools]="tools app exchange playback recognition model image core platform"
)

status=0
while IFS= read -r -d '' file; do
  from=${layer[${file%%/*}]:-}
  [ -n "$from" ] || continue
  while IFS=: read -r line folder; do
    to=${layer[$folder]:-}
    # An include of a folder that is no layer (tests/, a system header with a slash) is not ours to judge.
    [ -n "$to" ] || continue
    case " ${below[$from]} " in
      *" $to "*) ;;
      *) echo "check-layers: $file:$line: the $from layer includes $folder/ of the $to layer" >&2; status=1 ;;
    esac
  done < <(grep -noE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z0-9_]+/' "$file" |
           sed -E 's/^([0-9]+):.*"([A-Za-z0-9_]+)\/$/\1:\2/')
done < <(git ls-files -z -- '*.h' '*.cpp')

if [ "$status" -ne 0 ]; then
  echo "check-layers: includes run back up the layers (see README.md, \"Layers\")" >&2
  exit 1
fi
echo "check-layers: every include runs down the layers"
