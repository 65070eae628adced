# Shared settings of the project's scripts; sourced, not run.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bravura_version=1.0.2
bravura_sha256=dca2d90c88437a701b1c2e71fa54e76f9fa41d7deee935d74dc871ea66ecfdd2
parlivento_cache="${PARLIVENTO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/parlivento}"
bravura_dir="$parlivento_cache/bravura-$bravura_version"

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
