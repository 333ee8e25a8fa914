#!/usr/bin/env bash
# Fuzzes every reader of outside data with libFuzzer.
#
#   bash scripts/fuzz.sh [SECONDS] [HARNESS...]
#
# Builds the harnesses of fuzz/ with clang-14 in build/fuzz (engine code
# instrumented with -fsanitize=fuzzer-no-link,address,undefined, harnesses
# linked with -fsanitize=fuzzer,address,undefined), then for each harness (all,
# or those named):
#   1. replays its seeds and regression inputs once, each held to the limits
#      below (a failure here is a reader that broke again);
#   2. mutates for SECONDS (default 60), starting from the seeds.
# Inputs that crash, leak, hang or run out of memory are kept in
# build/fuzz/findings/<harness>/ (the script names each); the corpus the run
# grows stays in build/fuzz/corpus/<harness>/ for the next run. A summary of
# executions and coverage per harness ends the output; the exit status is
# non-zero when anything was found.
#
# Environment: FUZZ_TIMEOUT (seconds per input, default 1), FUZZ_RSS_MB
# (default 256; 512 for the harnesses that run a whole game, whose window,
# software GL and engines take about 200 MB before the first input, and for
# the script harness, whose scripts may each use 8 MB and whose allocator
# keeps what they freed),
# FUZZ_MAX_LEN (bytes, default 65536), FUZZ_PARALLEL (harnesses
# run at once, default 1), FUZZ_BUILD_JOBS (build jobs, default all cores).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$repo/scripts/deps.sh"

seconds="${1:-60}"
shift || true
timeout_s="${FUZZ_TIMEOUT:-1}"
rss_mb="${FUZZ_RSS_MB:-256}"
roomy_rss_mb="${FUZZ_RSS_MB:-512}"
roomy_harnesses=" kivo_save_game kivo_replay_data game_save lua_script "
max_len="${FUZZ_MAX_LEN:-65536}"
parallel="${FUZZ_PARALLEL:-1}"
build="$repo/build/fuzz"

export ENGINE_MESSAGEBOX=stderr
export ENGINE_FORCE_WINDOWED=1
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Freed objects sit in the sanitizer's quarantine, 256 MB of it by default,
# which alone passes the fuzzer's memory limit in any harness that frees whole
# worlds; a smaller quarantine still catches a use after free within an input.
export ASAN_OPTIONS="quarantine_size_mb=32:${ASAN_OPTIONS:-detect_leaks=1}"

CC=clang-14 CXX=clang++-14 configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DENGINE_FUZZ=ON -DENGINE_POOL_USE_MALLOC=ON -DENGINE_BUILD_TESTS=OFF -DENGINE_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-$jobs}" --target fuzzers

harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  for source in "$repo"/fuzz/fuzz_*.cpp; do
    name="$(basename "$source" .cpp)"
    name="${name#fuzz_}"
    [[ -x "$build/fuzz/fuzz_$name" ]] && harnesses+=("$name")
  done
fi

mkdir -p "$build/logs"
stamp="$build/logs/.started"
touch "$stamp"
# fuzz_one <name>: replay, then mutate; writes build/logs/<name>.{replay,log,status}.
fuzz_one() {
  local name="$1"
  local binary="$build/fuzz/fuzz_$name"
  local findings="$build/findings/$name"
  local work="$build/corpus/$name"
  local unpacked="$build/unpacked/$name"
  local log="$build/logs/$name"
  local status=0
  local rss_mb="$rss_mb"
  [[ "$roomy_harnesses" == *" $name "* ]] && rss_mb="$roomy_rss_mb"
  mkdir -p "$findings" "$work"
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  # Seeds and regression inputs, with packed ones unpacked.
  local inputs=()
  for folder in "$repo/fuzz/corpus/$name" "$repo/fuzz/regressions/$name"; do
    [[ -d "$folder" ]] || continue
    while IFS= read -r -d '' file; do
      if [[ "$file" == *.gz ]]; then
        local target="$unpacked/$(basename "$file" .gz)"
        gzip -dc "$file" >"$target"
        inputs+=("$target")
      else
        inputs+=("$file")
      fi
    done < <(find "$folder" -type f -print0 | sort -z)
  done
  if ((${#inputs[@]})); then
    if ! "$binary" -timeout="$timeout_s" -rss_limit_mb="$rss_mb" -malloc_limit_mb="$rss_mb" \
         -artifact_prefix="$findings/" "${inputs[@]}" >"$log.replay" 2>&1; then
      status=1
    fi
  fi
  # libFuzzer reads every later folder as seeds and adds new inputs to the first.
  local seed_dirs=()
  for folder in "$repo/fuzz/corpus/$name" "$repo/fuzz/regressions/$name"; do
    [[ -d "$folder" ]] && seed_dirs+=("$folder")
  done
  if ! "$binary" -max_total_time="$seconds" -timeout="$timeout_s" -rss_limit_mb="$rss_mb" \
       -malloc_limit_mb="$rss_mb" -max_len="$max_len" -print_final_stats=1 \
       -artifact_prefix="$findings/" "$work" "${seed_dirs[@]}" "$unpacked" >"$log.log" 2>&1; then
    status=1
  fi
  echo "$status" >"$log.status"
}
export -f fuzz_one
export build repo seconds timeout_s rss_mb roomy_rss_mb roomy_harnesses max_len

echo "== fuzzing ${#harnesses[@]} harness(es), ${seconds} s each, $parallel at a time"
printf '%s\n' "${harnesses[@]}" | xargs -P "$parallel" -I{} bash -c 'fuzz_one "$@"' _ {}

overall=0
printf '\n%-20s %-8s %12s %8s %8s %s\n' harness result executions cov ft findings
for name in "${harnesses[@]}"; do
  log="$build/logs/$name"
  status="$(cat "$log.status" 2>/dev/null || echo 1)"
  execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log.log" | grep -o '[0-9]*$' | tail -1 || true)"
  last="$(grep -E '^#[0-9]+' "$log.log" | tail -1 || true)"
  cov="$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)"
  ft="$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)"
  found="$(find "$build/findings/$name" -type f -newer "$stamp" | wc -l)"
  result=clean
  if [[ "$status" != 0 || "$found" != 0 ]]; then result=FOUND; overall=1; fi
  printf '%-20s %-8s %12s %8s %8s %s\n' "$name" "$result" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found"
done
echo
echo "Logs: $build/logs/<harness>.{replay,log}; findings: $build/findings/<harness>/"
exit $overall
