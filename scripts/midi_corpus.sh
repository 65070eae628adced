#!/usr/bin/env bash
# MIDI to notation measured on the engraved corpus: tests/data/engraved/midi holds a MIDI file for every piece of
# tests/data/engraved/musicxml, made by verovio (the program that engraved the corpus's pages) from the MusicXML.
# The release build's midi_eval converts each file as "Convert MIDI to ENF" does, with the dialog's defaults and
# with other settings, and prints note F1 (key, onset, tied length) against the MusicXML.
#   usage: scripts/midi_corpus.sh [--make | --check] [--verbose]
#     --make    make the MIDI files again (installs verovio, pinned, from the npm registry into the cache folder)
#     --check   fail when the figures fall below the floors below: the figures measured today, less a little
# The settings are midi_eval's (tools/midi_eval.cpp); the best is four voices with Interpret Tuplets on a 32nd grid.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Note F1 (key, onset, tied length) over the corpus's 9702 notes, least with the defaults and with the best settings.
# Measured: defaults 0.863, best 0.963 (Interpret Tuplets alone 0.913).
floors="0.85 0.95"

corpus="$root/tests/data/engraved"
mode=""
verbose=()
for arg in "$@"; do
  case "$arg" in
    --make|--check) mode=$arg ;;
    --verbose) verbose=(--verbose) ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "midi_corpus: not understood: $arg" >&2; exit 2 ;;
  esac
done

if [ "$mode" = --make ]; then
  command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || {
    echo "midi_corpus: needs node and npm (Debian packages nodejs, npm)" >&2; exit 2; }
  install_verovio midi_corpus
  mkdir -p "$corpus/midi"
  # verovio's own MIDI of each piece: one track a staff, the notes at the printed times, tied notes joined. The
  # repeat signs, endings and jumps (da capo, dal segno, fine) are taken out first, so that the file plays the
  # measures once each in the order printed, as the MusicXML truth reads them; so are the octave changes of
  # clefs, which verovio's MIDI would add to the pitches that the MusicXML writes as they sound. Tremolo marks on
  # single notes and grace notes go too: verovio would play such a tremolo as the repeated notes it stands for and
  # take a grace note's time from its neighbour, which the truth's notes (grace notes left out) could not match.
  VEROVIO="$verovio_dir/node_modules/verovio" node - "$corpus/midi" "$corpus"/musicxml/*.musicxml <<'JS'
const fs = require('fs'); const path = require('path');
const verovio = require(process.env.VEROVIO);
verovio.module.onRuntimeInitialized = () => {
  const tk = new verovio.toolkit();
  const [out, ...inputs] = process.argv.slice(2);
  for (const input of inputs) {
    const xml = fs.readFileSync(input, 'utf8')
      .replace(/<(repeat|ending)\b[^>]*\/>/g, '')
      .replace(/<sound\b[^>]*\b(dacapo|dalsegno|tocoda|fine|segno|coda)=[^>]*\/>/g, '')
      .replace(/<clef-octave-change>[^<]*<\/clef-octave-change>/g, '')
      .replace(/<tremolo type="single">[^<]*<\/tremolo>/g, '')
      .replace(/<note\b[^>]*>(?:(?!<\/note>)[\s\S])*<\/note>/g, note => note.includes('<grace') ? '' : note);
    if (!tk.loadData(xml)) { console.error('midi_corpus: verovio could not load ' + input); process.exit(3); }
    fs.writeFileSync(path.join(out, path.basename(input, '.musicxml') + '.mid'), Buffer.from(tk.renderToMIDI(), 'base64'));
  }
};
JS
  echo "midi_corpus: $(ls "$corpus/midi"/*.mid | wc -l) MIDI files in $corpus/midi"
  exit 0
fi

bash "$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DPARLIVENTO_SANITIZE=OFF -DPARLIVENTO_TESTS=OFF -DPARLIVENTO_BRAVURA_DIR="$bravura_dir" >/dev/null
cmake --build "$build" --parallel "${PARLIVENTO_JOBS:-$(nproc)}" --target midi_eval
check=()
if [ "$mode" = --check ]; then
  read -r defaults best <<<"$floors"
  check=("--check=$defaults,$best")
fi
QT_QPA_PLATFORM=offscreen "$build/bin/midi_eval" "${verbose[@]}" "${check[@]}" "$corpus/midi" "$corpus/musicxml"
