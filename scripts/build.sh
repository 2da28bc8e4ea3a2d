#!/usr/bin/env bash
# Configures and builds into build/ (or $KELVORA_BUILD_DIR).
#   --target NAME  builds only that target (may be repeated); without it, everything
#   other arguments go to the CMake configure step.
# The sample and the test commands configure alike (tests on, warnings are errors), so whichever
# runs second reuses what the first built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORA_BUILD_DIR:-$root/build}
targets=()
configure=()
while [ $# -gt 0 ]; do
  case "$1" in
    --target) targets+=(--target "$2"); shift 2 ;;
    *) configure+=("$1"); shift ;;
  esac
done
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${KELVORA_BUILD_TYPE:-RelWithDebInfo} \
  -DKELVORA_WERROR=ON -DBUILD_TESTING=ON "${configure[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
