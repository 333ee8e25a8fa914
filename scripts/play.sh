#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$repo/scripts/deps.sh"
configure_build "$repo/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The game and what it reads (its resources and collision files); the tests
# and benchmarks are left to scripts/test.sh.
cmake --build "$repo/build/release" -j "$jobs" --target cogsley
game="$repo/build/release/cogsley"
if [[ -x "$game" ]]; then
  exec "$game" "$@"
fi
echo "The build finished but left no game executable at $game." >&2
exit 1
