#!/usr/bin/env bash
# Sets up, builds and runs every test:
#   1. a plain build with -Werror, all suites;
#   2. an AddressSanitizer + UndefinedBehaviorSanitizer build, all suites;
#   3. a ThreadSanitizer build, the suites of threaded code;
#   4. every fuzz target (clang, libFuzzer) for a bounded time over its corpus.
# --quick runs step 1 only.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
quick=0
[ "${1:-}" = "--quick" ] && quick=1

"$top/scripts/setup.sh"
jobs=$(nproc)
# The suites of threaded code, which also run under ThreadSanitizer.
threaded_labels='^(platform|kpl|engine|frame|cardgame|game)$'

step() { printf '\n=== %s ===\n' "$*"; }

step "plain build"
"$top/scripts/build.sh" "$top/build-test" -DTRVK_WERROR=ON
ctest --test-dir "$top/build-test" --output-on-failure --no-tests=error -j "$jobs"
[ $quick -eq 1 ] && exit 0

step "address + undefined sanitizers"
"$top/scripts/build.sh" "$top/build-asan" -DTRVK_WERROR=ON -DTRVK_BENCH=OFF \
  -DTRVK_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$top/build-asan" --output-on-failure --no-tests=error -j "$jobs"

step "thread sanitizer (threaded suites)"
"$top/scripts/build.sh" "$top/build-tsan" -DTRVK_WERROR=ON -DTRVK_BENCH=OFF \
  -DTRVK_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug
TSAN_OPTIONS="halt_on_error=1 suppressions=$top/tests/tsan.supp" \
  ctest --test-dir "$top/build-tsan" --output-on-failure --no-tests=error -j "$jobs" -L "$threaded_labels" \
  -LE '^xdotool$'

step "fuzz targets"
"$top/scripts/build.sh" "$top/build-fuzz" -DTRVK_FUZZ=ON -DTRVK_TESTS=OFF -DTRVK_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
"$top/scripts/fuzz.sh" "$top/build-fuzz" "${TRVK_FUZZ_SECONDS:-20}"

step "all tests passed"
