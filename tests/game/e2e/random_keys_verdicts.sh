#!/bin/sh
# random_keys.sh's verdicts, with stand-in programs for cogsley_keys: a run
# passes only when it exits 0 and says it played all its frames (or that
# the title's Quit ended it); one that ends at once, early, or not at all
# fails, and a hung run is stopped and named.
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
for word in "\$@"; do case "\$word" in frames=*) frames=\${word#frames=} ;; start=*) start=\${word#start=} ;; esac; done
$2
STUB
  chmod +x "$dir/$1"
}
stub exits-at-once 'exit 0'
stub plays-all 'echo "random-keys s$start: pass, $frames frames, 1 level builds, 0 doors walked, 2 door fades (x)"'
stub quits 'echo "random-keys s$start: pass, quit from the title, 7 frames, 1 level builds, 0 doors walked, 0 door fades (x)"'
stub ends-early 'echo "random-keys s$start: pass, 5 frames, 1 level builds, 0 doors walked, 0 door fades (x)"'
stub hangs 'if [ "$start" = 3 ]; then sleep 30; fi; echo "random-keys s$start: pass, $frames frames, 1 level builds, 0 doors walked, 0 door fades (x)"'

# <stand-in> <the status wanted> <lines the output must hold>... (two runs:
# starts 0 and 3)
expect() {
  stand_in=$1
  wanted=$2
  shift 2
  out=$(sh "$script" "$dir/$stand_in" --seeds 1-1 --frames 40 --rates 60 --starts 0,3 --timeout 2 -j 2 2>&1)
  code=$?
  ok=yes
  [ "$code" -eq "$wanted" ] || ok=no
  for line in "$@"; do
    printf '%s\n' "$out" | grep -q -- "$line" || ok=no
  done
  if [ "$ok" = yes ]; then
    echo "ok: $stand_in: status $code"
  else
    echo "FAILED: $stand_in: status $code (wanted $wanted), or a line missing of: $*"
    printf '%s\n' "$out"
    status=1
  fi
}
expect exits-at-once 1 "start=0 frame_rate=60 frames=40: ended with status 0 but played no frames" \
  "2 runs, 0 frames, 0 door fades; 0 passed, 2 failed"
expect ends-early 1 "start=3 frame_rate=60 frames=40: ended with status 0 after 5 of its 40 frames"
expect hangs 1 "start=3 frame_rate=60 frames=40: hung: no end in 2 s" "1 passed, 1 failed"
expect plays-all 0 "2 runs, 80 frames, 4 door fades; 2 passed, 0 failed"
expect quits 0 "2 passed, 0 failed"
exit $status
