#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
#
# The first run on a fresh clone compiles the engine and the game and draws
# every picture and sound: about 25 minutes of processor time, so roughly 4
# minutes on 8 cores and 13 on 2 (plus the package download when packages
# are missing); configuring alone takes under 10 s on 8 cores. Later runs build only
# what changed and start in seconds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
echo "play.sh: checking the Debian packages the build needs (scripts/packages.txt)..."
bash "$repo/scripts/deps.sh"
build="$repo/build/release"
if [[ ! -f "$build/build.ninja" ]]; then
  echo "play.sh: first run: configuring the release build in build/release..."
  echo "play.sh: the first build compiles the engine and the game and draws the pictures and"
  echo "         sounds: roughly 4 minutes on 8 cores, 13 on 2; later runs take seconds."
fi
configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The game and what it reads (its resources and collision files); the tests
# and benchmarks are left to scripts/test.sh.
echo "play.sh: building the game (build/release, $jobs jobs)..."
cmake --build "$build" -j "$jobs" --target cogsley
game="$build/cogsley"
if [[ -x "$game" ]]; then
  echo "play.sh: starting $game"
  exec "$game" "$@"
fi
echo "The build finished but left no game executable at $game." >&2
exit 1
