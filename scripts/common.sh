# Shared settings of the project's scripts; sourced, not run.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bravura_version=1.0.2
bravura_sha256=dca2d90c88437a701b1c2e71fa54e76f9fa41d7deee935d74dc871ea66ecfdd2
parlivento_cache="${PARLIVENTO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/parlivento}"
bravura_dir="$parlivento_cache/bravura-$bravura_version"
# verovio, which engraved the corpus's pages and makes its MIDI files, pinned.
verovio_version=6.3.0
verovio_dir="$parlivento_cache/verovio-$verovio_version"

# Installs verovio from the npm registry into the cache folder unless it is there; `who` names the script.
install_verovio() {
  local who="$1"
  if [ "$(node -p "require('$verovio_dir/node_modules/verovio/package.json').version" 2>/dev/null)" != "$verovio_version" ]; then
    echo "$who: installing verovio $verovio_version into $verovio_dir"
    mkdir -p "$verovio_dir"
    (cd "$verovio_dir" && echo '{"private": true}' > package.json &&
       npm install --no-audit --no-fund --silent --save-exact "verovio@$verovio_version" >/dev/null)
  fi
}

# A clean clone in another folder reuses what the last build compiled; the cache holds two whole test builds, so
# a branch built beside another does not evict it.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"

# Configures (when needed) and builds one build folder: configure_and_build FOLDER CMAKE-ARGS...
configure_and_build() {
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja -DPARLIVENTO_BRAVURA_DIR="$bravura_dir" "$@" >/dev/null
  cmake --build "$dir" --parallel "${PARLIVENTO_JOBS:-$(nproc)}"
}
