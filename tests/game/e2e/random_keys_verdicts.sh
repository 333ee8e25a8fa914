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

# <stand-in> <the status wanted> <a line the output must hold>
expect() {
  out=$(sh "$script" "$dir/$1" --seeds 1-1 --frames 40 --rates 60 --timeout 2 -j 4 2>&1)
  code=$?
  if [ "$code" -ne "$2" ] || ! printf '%s\n' "$out" | grep -q -- "$3"; then
    echo "FAILED: $1: status $code (wanted $2), no line with \"$3\" in:"
    printf '%s\n' "$out"
    status=1
  else
    echo "ok: $1: status $code, \"$3\""
  fi
}
expect exits-at-once 1 "start=0 frame_rate=60 frames=40: ended with status 0 but played no frames"
expect exits-at-once 1 "11 runs, 0 frames, 0 door fades; 0 passed, 11 failed"
expect ends-early 1 "ended with status 0 after 5 of its 40 frames"
expect hangs 1 "start=3 frame_rate=60 frames=40: hung: no end in 2 s"
expect hangs 1 "10 passed, 1 failed"
expect plays-all 0 "11 runs, 440 frames, 22 door fades; 11 passed, 0 failed"
expect quits 0 "11 passed, 0 failed"
exit $status
