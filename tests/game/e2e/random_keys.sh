#!/bin/sh
# Random keys through the whole game flow: cogsley_keys from every start
# (the intro, the title, levels 2 to 9, the story room) at each frame rate,
# for each seed, as many runs at once as there are cores (or -j).
#
#   random_keys.sh <cogsley_keys> [--seeds FIRST-LAST] [--frames N] [--rates 60,20] [-j N]
#                  [--starts 0,1,...,10] [--timeout SECONDS] [--budget SECONDS] [--replay <cogsley>]
#
# A run passes only when it exits 0 and says it played all its frames, or
# that the title's Quit ended it: a program that ends at once, or early,
# fails. Each run has --timeout seconds (120, or a tenth of a second a
# frame when that is longer); a run that outlasts them is stopped and named
# as hung.
# --budget: the seconds all the runs may take together (none unless
# given). A run is stopped when they are spent, and one not yet started
# then is not started; each is named. Give the test command a budget below
# its own limit, so that the script names what it stopped.
# --replay: the first run is played again by the game program from the
# replay.txt it left (not drawn here): the two logs must be the same, so a
# failing run's keys replay it exactly.
# Each run's verdict is printed as the run ends: its line, and for a
# failing run its report (what was not seen, the state, the replay command
# and the keys up to that frame) and why it failed. A rate at which no run
# saw a door's fade fails too: the door trips did not take a door. The last
# line counts the runs, frames and door fades. The exit status is 1 when a
# run failed or a rate saw no door's fade.
set -u

# One run, from xargs: --one <folder> <limit> <deadline> <cogsley_keys> <n> <its arguments>.
# Runs it, then prints its output and its verdict (under a lock, so that
# two runs' lines do not mix), and leaves its counts in <folder>/<n>.counts:
# "<passed 1/0> <frames> <door fades> <rate> <restarts>".
if [ "${1:-}" = --one ]; then
  out=$2 limit=$3 deadline=$4 keys=$5 n=$6
  shift 6
  line="$*"
  want=$(echo "$line" | sed 's/.*frames=//')
  rate=$(echo "$line" | sed 's/.*frame_rate=\([0-9]*\).*/\1/')
  why=
  f=0
  d=0
  r=0
  run=$limit
  if [ "$deadline" -gt 0 ]; then
    left=$((deadline - $(date +%s)))
    if [ "$left" -lt "$run" ]; then run=$left; fi
  fi
  if [ "$run" -le 0 ]; then
    : > "$out/$n.out"
    why="not started: the script's budget was spent"
  else
    timeout -k 10 "$run" "$keys" "$@" > "$out/$n.out" 2>&1
    code=$?
    # The run's last line: "random-keys <name>: <how>, <N> frames, ..., <R> restarts, <D> door fades (...)".
    verdict=$(sed -n 's/^random-keys [^ ]*: \(pass[a-z ,]*\), \([0-9]*\) frames, .* \([0-9]*\) door fades .*/\1 \2/p' "$out/$n.out" | head -n 1)
    f=$(sed -n 's/^random-keys [^ ]*: [A-Za-z ,]*, \([0-9]*\) frames, .*/\1/p' "$out/$n.out" | head -n 1)
    d=$(sed -n 's/^random-keys [^ ]*: .* \([0-9]*\) door fades .*/\1/p' "$out/$n.out" | head -n 1)
    r=$(sed -n 's/^random-keys [^ ]*: .* \([0-9]*\) restarts, .*/\1/p' "$out/$n.out" | head -n 1)
    f=${f:-0}
    d=${d:-0}
    r=${r:-0}
    if [ "$code" -eq 124 ] || [ "$code" -eq 137 ]; then
      if [ "$run" -lt "$limit" ]; then
        why="hung, or too slow: stopped after $run s, when the script's budget was spent"
      else
        why="hung: no end in $limit s (stopped)"
      fi
    elif [ "$code" -ne 0 ]; then
      why="ended with status $code"
      if grep -q "FAILED" "$out/$n.out"; then why="a check failed (its report is above)"; fi
    elif [ -z "$verdict" ]; then
      why="ended with status 0 but played no frames it could name"
    else
      case "$verdict" in
        "pass, quit from the title "*) ;;
        "pass $want") ;;
        *) why="ended with status 0 after $f of its $want frames" ;;
      esac
    fi
  fi
  passed=1
  {
    cat "$out/$n.out"
    if [ -n "$why" ]; then
      passed=0
      echo "random-keys $line: FAILED: $why"
    fi
  } > "$out/$n.report"
  if command -v flock > /dev/null 2>&1; then
    flock "$out/lock" cat "$out/$n.report"
  else
    cat "$out/$n.report"
  fi
  echo "$passed $f $d $rate $r" > "$out/$n.counts"
  exit 0
fi

keys=$1
shift
seeds=1-1
frames=1800
rates=60,20
jobs=$(nproc)
replay=
limit=
budget=0
starts="0 1 2 3 4 5 6 7 8 9 10"
while [ $# -gt 0 ]; do
  case "$1" in
    --seeds) seeds=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --rates) rates=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    --replay) replay=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --budget) budget=$2; shift 2 ;;
    --starts) starts=$(echo "$2" | tr ',' ' '); shift 2 ;;
    *) echo "random_keys.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
first=${seeds%-*}
last=${seeds#*-}
case "$first$last$frames$limit$budget" in
  *[!0-9]*|"") echo "random_keys.sh: --seeds takes FIRST-LAST, --frames, --timeout and --budget a number" >&2; exit 2 ;;
esac
case "$(echo "$rates" | tr ',' ' ' | tr -d ' ')" in
  *[!0-9]*|"") echo "random_keys.sh: --rates takes numbers, by commas" >&2; exit 2 ;;
esac
# (Each rate once.)
rates=$(echo "$rates" | tr ',' '\n' | awk 'NF && !seen[$0]++' | paste -s -d, -)
if [ -z "$limit" ]; then
  limit=$((frames / 10))
  if [ "$limit" -lt 120 ]; then limit=120; fi
fi
if [ "$first" -gt "$last" ]; then echo "random_keys.sh: no seeds in $seeds" >&2; exit 2; fi
deadline=0
if [ "$budget" -gt 0 ]; then deadline=$(($(date +%s) + budget)); fi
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

# Each run's output goes to a file of its own, so that reports do not mix;
# its verdict is printed as it ends.
n=0
while read -r line; do
  n=$((n + 1))
  echo "$n $line"
done < "$out/runs" |
  xargs -P "$jobs" -L 1 sh "$0" --one "$out" "$limit" "$deadline" "$keys"

# The counts, rate by rate. Every rate takes doors: the runs with open doors
# (the intro, the title, the story room) walk to them and take them, at
# least one to its fade.
status=0
failed=0
total=0
played=0
doors=0
for rate in $(echo "$rates" | tr ',' ' '); do
  runs=0
  fades=0
  restarts=0
  n=0
  while read -r line; do
    n=$((n + 1))
    case "$line" in
      *" frame_rate=$rate "*) ;;
      *) continue ;;
    esac
    counts=$(cat "$out/$n.counts" 2>/dev/null || echo "0 0 0 0 0")
    set -- $counts
    runs=$((runs + 1))
    played=$((played + $2))
    fades=$((fades + $3))
    restarts=$((restarts + $5))
    if [ "$1" -ne 1 ]; then
      failed=$((failed + 1))
      status=1
    fi
  done < "$out/runs"
  total=$((total + runs))
  doors=$((doors + fades))
  echo "random keys at $rate frames a second: $runs runs, $fades door fades, $restarts restarts"
  if [ "$fades" -eq 0 ]; then
    echo "random keys FAILED: no door's fade at $rate frames a second in $runs runs: the door trips took no door"
    status=1
  fi
done

if [ -n "$replay" ]; then
  # The first run once more, by the game program itself.
  name=$(sed -n 's/^random-keys \([^ :]*\).*/\1/p' "$out/1.out" | head -n 1)
  folder=$(dirname "$keys")/artifacts/random-keys/$name
  if [ -z "$name" ] || [ ! -f "$folder/replay.txt" ]; then
    echo "the replay of the first run: it left no replay"
    status=1
  else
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
fi
echo "random keys: $total runs, $played frames, $doors door fades; $((total - failed)) passed, $failed failed"
exit $status
