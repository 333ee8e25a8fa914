# Shared settings of the build scripts; sourced, not run.
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$repo"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
jobs="$(nproc)"

# configure_build <dir> [cmake options...]
# The build is given the interpreter that `python3` runs by its own path: a
# version manager's stand-in in front of it costs about a third of a second a
# call, and the configure, the build's generators and some tests call it.
configure_build() {
  local dir="$1"; shift
  local python=()
  local real
  if real="$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null)" && [ -x "$real" ]; then
    python=("-DPython3_EXECUTABLE=$real")
  fi
  cmake -S "$repo" -B "$dir" -G Ninja "${python[@]}" "$@" >/dev/null
}
