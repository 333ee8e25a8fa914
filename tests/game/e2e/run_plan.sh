#!/bin/sh
# Runs a level bot's plan as one test.
#   run_plan.sh <cogsley_bot> <plan>                  the plan once (render_every 30)
#   run_plan.sh <cogsley_bot> <plan> --twice          twice, drawing every frame and every 30th:
#                                                     the per-frame logs must be the same
#   run_plan.sh <cogsley_bot> <plan> --wave <checker> once, then the wave file must hold sound
#   run_plan.sh <cogsley_bot> <plan> --rates 60,30,20 once at each frame rate, side by side
#                                                     (folders <plan>-fps<N>): all must pass
set -u
bot=$1
plan=$2
mode=${3:-}
root=$(dirname "$bot")/artifacts/e2e
case "$mode" in
  --twice)
    # The two runs are separate processes with folders of their own: side by
    # side, the test takes as long as the longer one.
    "$bot" "$plan" render_every=30 tag=every30 &
    every30=$!
    "$bot" "$plan" render_every=1 tag=every1
    status1=$?
    wait $every30
    status30=$?
    [ $status1 -eq 0 ] || exit $status1
    [ $status30 -eq 0 ] || exit $status30
    a=$root/$plan-every1/run.log
    b=$root/$plan-every30/run.log
    if ! cmp -s "$a" "$b"; then
      echo "the runs drawing every frame and every 30th frame differ:" >&2
      echo "  $(wc -l < "$a") and $(wc -l < "$b") frames; first difference:" >&2
      cmp "$a" "$b" >&2
      diff "$a" "$b" | head -5 >&2
      exit 1
    fi
    echo "identical logs of $(wc -l < "$a") frames"
    ;;
  --rates)
    pids=""
    for rate in $(echo "$4" | tr ',' ' '); do
      "$bot" "$plan" frame_rate="$rate" tag="fps$rate" &
      pids="$pids $!"
    done
    status=0
    for pid in $pids; do
      wait "$pid" || status=1
    done
    exit $status
    ;;
  --wave)
    "$bot" "$plan" || exit $?
    "$4" "$root/$plan/audio.wav"
    ;;
  *)
    exec "$bot" "$plan"
    ;;
esac
