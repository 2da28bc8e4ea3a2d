#!/usr/bin/env bash
# Builds the translation client's tests with ThreadSanitizer into build-tsan/ (or
# $KELVORA_TSAN_BUILD_DIR) and runs them: the workers of one translation run at once, so a data
# race between them, the translator and its result views shows up here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORA_TSAN_BUILD_DIR:-$root/build-tsan}
KELVORA_BUILD_DIR=$build "$root/scripts/build.sh" -DKELVORA_SANITIZE_THREAD=ON -DBUILD_GUI=OFF --target translate_tests
no_proxy=127.0.0.1,localhost TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$build/tests/translate/translate_tests" --gtest_brief=1
