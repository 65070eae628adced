#!/usr/bin/env bash
# Recognises every page set of the engraved corpus (tests/data/engraved: real music set by another program in
# Leipzig, Bravura and Leland, clean and degraded) with the release build's recog_eval, as File > Recognize...
# recognises a piece's pages, and prints the figures of each set against the pieces' MusicXML: notes F1 strict and
# with the measures paired, rests, grace notes, measure counts, clefs, keys and times, the measures that fill their
# time signature, and the CPU time per page.
#   usage: scripts/recog_corpus.sh [--check | --final] [--verbose] [SET...]
#     --check   fail when a set falls below the floors below: the figures measured today, less a little, so that a
#               recognition that gets worse fails (raise them as the recognition gets better)
#     --final   fail unless the targets are met: clean notes F1 >= 0.95 strict, degraded >= 0.85, every piece with
#               the truth's measure count
#     SET       leipzig bravura leland leipzig-degraded bravura-degraded (all of them by default)
# The sets run side by side, as many at once as PARLIVENTO_JOBS (the machine's cores otherwise) allows.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# set: least notes F1 strict, paired, rests F1 paired, signs agreement, share of measures filling their time; most
# pieces whose measure count differs from the truth's (of 31). Measured (strict, paired, rests, signs, filled,
# pieces off): leipzig 0.912 0.912 0.950 1.000 0.898 0; bravura 0.911 0.911 0.955 1.000 0.903 0; leland 0.908
# 0.909 0.959 1.000 0.900 1; leipzig-degraded 0.805 0.805 0.825 0.997 0.785 0; bravura-degraded 0.833 0.833 0.846
# 0.998 0.805 0.
floors="
leipzig          0.90 0.90 0.94 0.99 0.88 1
bravura          0.90 0.90 0.94 0.99 0.89 1
leland           0.89 0.89 0.94 0.99 0.89 2
leipzig-degraded 0.79 0.79 0.81 0.98 0.77 2
bravura-degraded 0.82 0.82 0.83 0.98 0.79 2
"

mode=""
verbose=()
sets=()
for arg in "$@"; do
  case "$arg" in
    --check|--final) mode=$arg ;;
    --verbose) verbose=(--verbose) ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    -*) echo "recog_corpus: not understood: $arg" >&2; exit 2 ;;
    *) sets+=("$arg") ;;
  esac
done
corpus="$root/tests/data/engraved"
if ((${#sets[@]} == 0)); then
  mapfile -t sets < <(cd "$corpus/pages" && ls -d */ | tr -d /)
fi
for set in "${sets[@]}"; do
  [ -d "$corpus/pages/$set" ] || { echo "recog_corpus: no such set: $set" >&2; exit 2; }
done

bash "$root/scripts/deps.sh"
build="$root/build/release"
start=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DPARLIVENTO_SANITIZE=OFF -DPARLIVENTO_TESTS=OFF -DPARLIVENTO_BENCHMARKS=ON \
  -DPARLIVENTO_BRAVURA_DIR="$bravura_dir" >/dev/null
cmake --build "$build" --parallel "${PARLIVENTO_JOBS:-$(nproc)}" --target recog_eval
echo "recog_corpus: the release build took $(( $(date +%s) - start )) s"

# One run of recog_eval per set: its pieces' page folders and truths in pairs, the thresholds of the mode.
export QT_QPA_PLATFORM=offscreen
out=$(mktemp -d)
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$out"' EXIT
run_set() {
  local set=$1 checks=()
  case "$mode" in
    --check)
      read -r _ notes paired rests signs filled errors < <(awk -v s="$set" '$1 == s' <<< "$floors")
      [ -n "${notes:-}" ] || { echo "recog_corpus: no floors for $set" >&2; return 2; }
      checks=(--check --min-notes="$notes" --min-paired="$paired" --min-rests="$rests" --min-signs="$signs"
              --min-filled="$filled" --max-measure-errors="$errors") ;;
    --final)
      case "$set" in *-degraded) checks=(--check --min-notes=0.85) ;; *) checks=(--check --min-notes=0.95) ;; esac ;;
  esac
  local pairs=()
  while read -r piece _; do
    pairs+=("$corpus/pages/$set/$piece" "$corpus/musicxml/$piece.musicxml")
  done < <(grep -v '^#' "$corpus/pieces.txt")
  "$build/bin/recog_eval" --corpus --set="$set" "${verbose[@]}" "${checks[@]}" "${pairs[@]}"
}
start=$(date +%s)
jobs_at_once=${PARLIVENTO_JOBS:-$(nproc)}
for set in "${sets[@]}"; do
  while (( $(jobs -rp | wc -l) >= jobs_at_once )); do wait -n || true; done
  ( status=0; run_set "$set" > "$out/$set.txt" 2>&1 || status=$?; echo "$status" > "$out/$set.status" ) &
done
wait
status=0
for set in "${sets[@]}"; do
  cat "$out/$set.txt"
  echo
  [ "$(cat "$out/$set.status")" = 0 ] || status=1
done
echo "recog_corpus: recognising ${#sets[@]} sets took $(( $(date +%s) - start )) s"
exit "$status"
