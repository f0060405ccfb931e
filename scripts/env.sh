# Sourced by the other scripts: the repository root and a ccache set up to hit across clones.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
jobs="$(nproc 2>/dev/null || echo 2)"
