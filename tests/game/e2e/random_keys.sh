#!/bin/sh
# Random keys through the whole game flow: cogsley_keys from every start
# (the intro, the title, levels 2 to 9, the story room) at each frame rate,
# for each seed, as many runs at once as there are cores (or -j).
#
#   random_keys.sh <cogsley_keys> [--seeds FIRST-LAST] [--frames N] [--rates 60,20] [-j N]
#                  [--starts 0,1,...,10] [--timeout SECONDS] [--replay <cogsley>]
#
# A run passes only when it exits 0 and says it played all its frames, or
# that the title's Quit ended it: a program that ends at once, or early,
# fails. Each run has --timeout seconds (120, or a tenth of a second a
# frame when that is longer); a run that outlasts them is stopped and named
# as hung.
# --replay: the first run is played again by the game program from the
# replay.txt it left (not drawn here): the two logs must be the same, so a
# failing run's keys replay it exactly.
# Each run prints one line; a failing run also its report (what was not
# seen, the state, the replay command and the keys up to that frame). The
# last line counts the runs and frames. The exit status is 1 when a run
# failed.
set -u
keys=$1
shift
seeds=1-1
frames=1800
rates=60,20
jobs=$(nproc)
replay=
limit=
starts="0 1 2 3 4 5 6 7 8 9 10"
while [ $# -gt 0 ]; do
  case "$1" in
    --seeds) seeds=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --rates) rates=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    --replay) replay=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --starts) starts=$(echo "$2" | tr ',' ' '); shift 2 ;;
    *) echo "random_keys.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
first=${seeds%-*}
last=${seeds#*-}
case "$first$last$frames$limit" in
  *[!0-9]*|"") echo "random_keys.sh: --seeds takes FIRST-LAST, --frames and --timeout a number" >&2; exit 2 ;;
esac
if [ -z "$limit" ]; then
  limit=$((frames / 10))
  if [ "$limit" -lt 120 ]; then limit=120; fi
fi
if [ "$first" -gt "$last" ]; then echo "random_keys.sh: no seeds in $seeds" >&2; exit 2; fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

seed=$first
while [ "$seed" -le "$last" ]; do
  for rate in $(echo "$rates" | tr ',' ' '); do
    for start in $starts; do
      echo "seed=$seed start=$start frame_rate=$rate frames=$frames"
    done
  done
  seed=$((seed + 1))
done > "$out/runs"

# Each run's output goes to a file of its own, so that reports do not mix.
n=0
while read -r line; do
  n=$((n + 1))
  echo "$n $line"
done < "$out/runs" |
  xargs -P "$jobs" -L 1 sh -c 'n=$1; shift; timeout -k 10 '"$limit"' "$0" "$@" > "'"$out"'/$n.out" 2>&1; echo $? > "'"$out"'/$n.status"' "$keys"

status=0
failed=0
total=0
played=0
doors=0
n=0
while read -r line; do
  n=$((n + 1))
  total=$((total + 1))
  cat "$out/$n.out"
  code=$(cat "$out/$n.status" 2>/dev/null || echo 1)
  want=$(echo "$line" | sed 's/.*frames=//')
  # The run's last line: "random-keys <name>: <how>, <N> frames, ..., <D> door fades (...)".
  verdict=$(sed -n 's/^random-keys [^ ]*: \(pass[a-z ,]*\), \([0-9]*\) frames, .* \([0-9]*\) door fades .*/\1 \2/p' "$out/$n.out" | head -n 1)
  f=$(sed -n 's/^random-keys [^ ]*: [A-Za-z ,]*, \([0-9]*\) frames, .*/\1/p' "$out/$n.out" | head -n 1)
  d=$(sed -n 's/^random-keys [^ ]*: .* \([0-9]*\) door fades .*/\1/p' "$out/$n.out" | head -n 1)
  played=$((played + ${f:-0}))
  doors=$((doors + ${d:-0}))
  why=
  if [ "$code" -eq 124 ] || [ "$code" -eq 137 ]; then
    why="hung: no end in $limit s (stopped)"
  elif [ "$code" -ne 0 ]; then
    grep -q "FAILED" "$out/$n.out" || why="ended with status $code"
    [ -n "$why" ] || why=failed
  elif [ -z "$verdict" ]; then
    why="ended with status 0 but played no frames it could name"
  else
    case "$verdict" in
      "pass, quit from the title "*) ;;
      "pass $want") ;;
      *) why="ended with status 0 after $f of its $want frames" ;;
    esac
  fi
  if [ -n "$why" ]; then
    failed=$((failed + 1))
    status=1
    [ "$why" = failed ] || echo "random-keys $line: $why"
  fi
done < "$out/runs"

if [ -n "$replay" ]; then
  # The first run once more, by the game program itself.
  name=$(sed -n 's/^random-keys \([^ :]*\).*/\1/p' "$out/1.out" | head -n 1)
  folder=$(dirname "$keys")/artifacts/random-keys/$name
  # (Not drawn: that every frame drawn or not plays the same is the level
  # bots' e2e.Level2TwiceSameLog.)
  sed 's/^render = on$/render = off/' "$folder/replay.txt" > "$out/replay.txt"
  ENGINE_TEST_MODE=$out/replay.txt "$replay" > "$out/replay.out" 2>&1
  code=$?
  lines=$(wc -l < "$folder/run.log")
  if [ "$code" -ne 0 ] && [ "$code" -ne 3 ]; then
    echo "the replay of $name by $(basename "$replay") ended with status $code:"
    cat "$out/replay.out"
    status=1
  elif ! head -n "$lines" "$folder/replay.log" | cmp -s - "$folder/run.log"; then
    echo "the replay of $name by $(basename "$replay") differs from the run (first $lines frames)"
    head -n "$lines" "$folder/replay.log" | cmp - "$folder/run.log"
    status=1
  else
    echo "the replay of $name by $(basename "$replay") has the run's $lines frames"
  fi
fi
echo "random keys: $total runs, $played frames, $doors door fades; $((total - failed)) passed, $failed failed"
exit $status
