#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, into build-fuzz/ or $KELVORA_FUZZ_BUILD_DIR) and runs
# each for SECONDS (default 5) on its seed corpus; the corpus in the source tree is only read,
# what a run adds goes to a scratch directory. Fails when any target crashes, leaks, hangs or
# breaks an invariant; the input that did it is kept in $KELVORA_FUZZ_ARTIFACTS (default
# build-fuzz/artifacts/) for the regression test.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   targets by name without "fuzz_"; all when none given
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORA_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-5}
shift || true
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKELVORA_FUZZ=ON -DKELVORA_WERROR=ON -DBUILD_TESTING=OFF -DBUILD_GUI=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
artifacts=${KELVORA_FUZZ_ARTIFACTS:-$build/artifacts}
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=()
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target" "$artifacts/$target"
  log=$build/fuzz_$target.log
  echo "fuzz_$target: ${seconds}s" >&2
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$target/" \
      "$scratch/$target" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$log" | tail -2 >&2 || true
  else
    echo "fuzz_$target FAILED; log: $log" >&2
    grep -E 'ERROR|invariant broken|SUMMARY|Test unit written' "$log" | head -10 >&2 || true
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
