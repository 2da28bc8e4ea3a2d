#!/usr/bin/env bash
# Builds the translation client's tests with ThreadSanitizer into build-tsan/ (or
# $KELVORA_TSAN_BUILD_DIR) and runs them: the workers of one translation run at once, so a data
# race between them, the translator and its result views shows up here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORA_TSAN_BUILD_DIR:-$root/build-tsan}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORA_WERROR=ON \
  -DKELVORA_SANITIZE_THREAD=ON -DBUILD_GUI=OFF -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target translate_tests
no_proxy=127.0.0.1,localhost TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$build/tests/translate/translate_tests" --gtest_brief=1
