#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build and an AddressSanitizer + UndefinedBehaviorSanitizer build. The
# threaded core (pool, thread manager) and the network engine (session I/O
# threads, event queue) also run under ThreadSanitizer with the pool switched
# on. Tests run under a virtual X display, never a real one.
# Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$repo/scripts/deps.sh"

# Message boxes and other interactive prompts go to stderr in tests.
export ENGINE_MESSAGEBOX=stderr
export ENGINE_FORCE_WINDOWED=1
# Tests talk over loopback only: the socket layer refuses (and aborts on) any
# bind, connect or send outside 127.0.0.0/8.
export ENGINE_NETWORK_LOOPBACK_ONLY=1
# The leak check at exit walks every thread's dynamic TLS as the sanitizer
# recorded it; the software GL driver (loaded with dlopen) leaves a record
# that points nowhere and crashes the check now and then. Not tracking
# dynamic TLS avoids that; the engine's own thread-locals are static TLS.
# Freed blocks wait in quarantine (where a use after free is caught) until
# 64 MB of later frees have passed them, not 256: a level build frees that
# much in pictures, and the allocator then reuses memory instead of mapping
# and faulting in more (a sixth less processor time in the game's tests).
export ASAN_OPTIONS="${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=1:intercept_tls_get_addr=0:quarantine_size_mb=64}"
# The C library's allocator hands large blocks back to the system as soon as
# they are freed and trims the heap's top, so a test that loads the game's
# pictures faults the same memory in again and again (the system time was
# as large as the user time). The tests' processes keep what they freed.
# (The sanitizer builds bring their own allocators; the renderer sets its own
# thresholds when it starts.) The heap is also given huge pages where the
# system offers them on request: a level's pictures and the driver's texture
# storage (which it zeroes) then fault in 2 MB at a time instead of 4 KB, a
# quarter less time for the release build's tests.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:-glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=1073741824:glibc.malloc.top_pad=67108864:glibc.malloc.hugetlb=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-allocator_may_return_null=1:halt_on_error=1}"

# Each phase's start (and the run's end) is stamped, with seconds since the
# start, so that a log shows where the time goes.
started=$SECONDS
phase() { echo "== $1 ($(date +%T), $((SECONDS - started)) s)"; }

# Warnings stop the build (ENGINE_WERROR). The three folders are configured
# side by side: a fresh configure spends most of its time waiting on the
# compiler and interpreter checks, one process at a time.
phase "configure"
# Both builds run a process per GoogleTest suite (ENGINE_TESTS_BY_SUITE): most
# cases take less time than a process that opens a window takes to start.
# A failing suite's output names the failing case.
configure_build "$repo/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_WERROR=ON \
  -DENGINE_TESTS_BY_SUITE=ON &
configure_release=$!
# The sanitizer build is compiled by clang: it compiles the tests' own files,
# instrumented, in about half the time the other compiler takes, and two
# compilers' warnings keep the code portable. (A folder configured with
# another compiler starts afresh.)
if [ -f "$repo/build/sanitize/CMakeCache.txt" ] &&
    ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-14$' "$repo/build/sanitize/CMakeCache.txt"; then
  rm -rf "$repo/build/sanitize/CMakeCache.txt" "$repo/build/sanitize/CMakeFiles"
fi
configure_build "$repo/build/sanitize" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DENGINE_LINKER=lld -DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON \
  -DENGINE_POOL_USE_MALLOC=ON -DENGINE_BUILD_BENCHMARKS=OFF -DENGINE_WERROR=ON &
configure_sanitize=$!
configure_build "$repo/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_TSAN=ON \
  -DENGINE_BUILD_BENCHMARKS=OFF -DENGINE_WERROR=ON &
configure_tsan=$!
wait "$configure_release"
wait "$configure_sanitize"
wait "$configure_tsan"

phase "build: release"
cmake --build "$repo/build/release" -j "$jobs"
phase "build: sanitize"
cmake --build "$repo/build/sanitize" -j "$jobs"
phase "build: tsan"
cmake --build "$repo/build/tsan" -j "$jobs" --target test_core test_network

status=0
for build in release sanitize; do
  phase "tests: $build build"
  # The level bots append to their summary: one run's lines only.
  rm -f "$repo/build/$build/artifacts/e2e/summary.txt"
  run_env=()
  if [ "$build" = sanitize ] && [[ "$ASAN_OPTIONS" != *symbolize=* ]]; then
    # Every process that starts SDL ends with a suppressed leak of libdbus, and
    # matching it against the suppression list would read the whole debug
    # information of the executable (a quarter of a second and 8,000 page
    # faults per process). The list matches by library name, which needs no
    # symbols, so the run goes without; what fails is run once more with
    # symbols below, for readable reports.
    run_env=(env "ASAN_OPTIONS=$ASAN_OPTIONS:symbolize=0")
  fi
  if ! "${run_env[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" \
      ctest --test-dir "$repo/build/$build" -j "$jobs" --output-on-failure --timeout 300; then
    status=1
    if [ ${#run_env[@]} -gt 0 ]; then
      echo "== tests: the failed ones of the $build build again, with symbolised reports"
      symbolizer=(); [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ] &&
        symbolizer=(env ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer)
      "${symbolizer[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$repo/build/$build" --rerun-failed --output-on-failure --timeout 300 || true
    fi
  fi
done
phase "tests: core and network under ThreadSanitizer"
# ThreadSanitizer refuses to start on kernels with wide address randomisation;
# run it with randomisation off where the kernel lets us.
tsan_launcher=()
if setarch "$(uname -m)" -R true 2>/dev/null; then tsan_launcher=(setarch "$(uname -m)" -R); fi
# (The framework's session tests carry the network label too; they need the
# whole framework and a display, so they run in the other two builds only.)
"${tsan_launcher[@]}" ctest --test-dir "$repo/build/tsan" -L '^(core|network)$' -LE '^kivo$' -j "$jobs" --output-on-failure --timeout 300 || status=1
phase "done"
echo "== review: contact sheets and the sound listing of the generated resources"
echo "   $repo/build/release/review/contact_sheet_*.png"
echo "   $repo/build/release/review/sounds.txt"
echo "== level bots: the summary of their runs and their checkpoint screenshots"
for build in release sanitize; do
  summary="$repo/build/$build/artifacts/e2e/summary.txt"
  if [ -f "$summary" ]; then
    echo "   $summary"
    sed 's/^/   /' "$summary"
    echo "   $repo/build/$build/artifacts/e2e/<plan>/*.png"
  fi
done
exit $status
