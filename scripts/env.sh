# Shared settings of the build scripts; sourced, not run.
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$repo"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
jobs="$(nproc)"

# configure_build <dir> [cmake options...]
configure_build() {
  local dir="$1"; shift
  cmake -S "$repo" -B "$dir" -G Ninja "$@" >/dev/null
}
