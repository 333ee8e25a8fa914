#!/bin/sh
# random_keys.sh's verdicts, with stand-in programs for cogsley_keys: a run
# passes only when it exits 0 and says it played all its frames (or that
# the title's Quit ended it); one that ends at once, early, or not at all
# fails, and a hung run is stopped and named. Each run's verdict is printed
# as it ends; a budget for all the runs stops and names the runs it cuts
# short or never starts; a rate at which no run saw a door's fade fails.
#
#   random_keys_verdicts.sh <random_keys.sh>
set -u
script=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0

# A stand-in that says $1 about its run: its name, then how it ended.
stub() {
  cat > "$dir/$1" <<STUB
#!/bin/sh
for word in "\$@"; do case "\$word" in frames=*) frames=\${word#frames=} ;; start=*) start=\${word#start=} ;; frame_rate=*) rate=\${word#frame_rate=} ;; esac; done
$2
STUB
  chmod +x "$dir/$1"
}
stub exits-at-once 'exit 0'
stub plays-all 'echo "random-keys s$start: pass, $frames frames, 1 level builds, 0 doors walked, 3 restarts, 2 door fades (x)"'
stub quits 'echo "random-keys s$start: pass, quit from the title, 7 frames, 1 level builds, 0 doors walked, 1 door fades (x)"'
stub ends-early 'echo "random-keys s$start: pass, 5 frames, 1 level builds, 0 doors walked, 0 door fades (x)"'
stub fails 'echo "random-keys s$start FAILED at frame 9: what was not seen"; echo "random-keys s$start: FAILED, 9 frames, 1 level builds, 0 doors walked, 0 door fades (x)"; exit 1'
stub hangs 'if [ "$start" = 3 ]; then sleep 30; fi; echo "random-keys s$start: pass, $frames frames, 1 level builds, 0 doors walked, 1 door fades (x)"'
# Start 3 ends two seconds after start 0.
stub slow-3 'if [ "$start" = 3 ]; then sleep 2; fi; echo "random-keys s$start: pass, $frames frames, 1 level builds, 0 doors walked, 1 door fades (x)"'
stub no-doors 'echo "random-keys s$start: pass, $frames frames, 1 level builds, 1 doors walked, 0 door fades (x)"'
stub doors-at-20 'fades=0; if [ "$rate" = 20 ]; then fades=1; fi; echo "random-keys s$start: pass, $frames frames, 1 level builds, 1 doors walked, $fades door fades (x)"'

# <stand-in> <the status wanted> <the script's options> <lines the output
# must hold>... (two runs: starts 0 and 3 at 60 frames a second, unless the
# options say otherwise)
expect() {
  stand_in=$1
  wanted=$2
  options=$3
  shift 3
  out=$(sh "$script" "$dir/$stand_in" --seeds 1-1 --frames 40 --rates 60 --starts 0,3 --timeout 2 -j 2 $options 2>&1)
  code=$?
  ok=yes
  [ "$code" -eq "$wanted" ] || ok=no
  for line in "$@"; do
    printf '%s\n' "$out" | grep -q -- "$line" || ok=no
  done
  if [ "$ok" = yes ]; then
    echo "ok: $stand_in $options: status $code"
  else
    echo "FAILED: $stand_in $options: status $code (wanted $wanted), or a line missing of: $*"
    printf '%s\n' "$out"
    status=1
  fi
}
expect exits-at-once 1 "" "start=0 frame_rate=60 frames=40: FAILED: ended with status 0 but played no frames" \
  "2 runs, 0 frames, 0 door fades; 0 passed, 2 failed"
expect ends-early 1 "" "start=3 frame_rate=60 frames=40: FAILED: ended with status 0 after 5 of its 40 frames"
expect fails 1 "" "random-keys s3 FAILED at frame 9: what was not seen" \
  "start=3 frame_rate=60 frames=40: FAILED: a check failed" "0 passed, 2 failed"
expect hangs 1 "" "start=3 frame_rate=60 frames=40: FAILED: hung: no end in 2 s" "1 passed, 1 failed"
expect plays-all 0 "" "2 runs, 80 frames, 4 door fades; 2 passed, 0 failed" "at 60 frames a second: 2 runs, 4 door fades, 6 restarts"
expect quits 0 "" "2 passed, 0 failed"
# The door fades, rate by rate.
expect no-doors 1 "" "no door's fade at 60 frames a second in 2 runs" "2 passed, 0 failed"
expect doors-at-20 1 "--rates 60,20" "no door's fade at 60 frames a second in 2 runs" \
  "at 20 frames a second: 2 runs, 2 door fades, 0 restarts" "4 passed, 0 failed"
expect doors-at-20 0 "--rates 20" "at 20 frames a second: 2 runs, 2 door fades"
# A budget of 2 s for one run at a time, start 3 first: it is stopped when
# the budget is spent, and start 0 is not started.
expect hangs 1 "--starts 3,0 -j 1 --timeout 20 --budget 2" \
  "start=3 frame_rate=60 frames=40: FAILED: hung, or too slow: stopped after [12] s, when the script's budget was spent" \
  "start=0 frame_rate=60 frames=40: FAILED: not started: the script's budget was spent" "0 passed, 2 failed"

# Each verdict as its run ends: start 3, listed first, ends after start 0,
# and start 0's verdict comes first.
out=$(sh "$script" "$dir/slow-3" --seeds 1-1 --frames 40 --rates 60 --starts 3,0 --timeout 20 -j 2 2>&1)
code=$?
order=$(printf '%s\n' "$out" | sed -n 's/^random-keys \(s[0-9]*\): pass.*/\1/p' | tr '\n' ' ')
if [ "$code" -eq 0 ] && [ "$order" = "s0 s3 " ]; then
  echo "ok: slow-3: the verdicts in the order the runs ended ($order)"
else
  echo "FAILED: slow-3: status $code, the runs' lines in the order \"$order\" (wanted \"s0 s3 \")"
  printf '%s\n' "$out"
  status=1
fi
exit $status
