# Sourced by the scripts: installs what is missing, and gives the repository
# folder, the job count and zoq_build, which configures a build folder once
# and brings it up to date.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${ZOQ_JOBS:-$(nproc 2>/dev/null || echo 2)}"
bash "$top/scripts/bootstrap.sh"
# One compiler cache serves every clone of the tree, wherever it lies: paths in
# the tree count relative to the working folder, which is itself left out of a
# compile's key. A user's own setting of these wins.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"

# zoq_build FOLDER [CONFIGURE-ARGUMENT ...] [-- TARGET ...]: every target when none is named.
zoq_build() {
  local folder="$1"
  shift
  local configure=() targets=()
  while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do configure+=("$1"); shift; done
  [ "$#" -gt 0 ] && shift
  targets=("$@")
  if [ ! -f "$folder/build.ninja" ]; then
    cmake -S "$top" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}"
  fi
  if [ "${#targets[@]}" -gt 0 ]; then
    cmake --build "$folder" -j "$jobs" --target "${targets[@]}"
  else
    cmake --build "$folder" -j "$jobs"
  fi
}
