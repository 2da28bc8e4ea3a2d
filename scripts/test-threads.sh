#!/usr/bin/env bash
# Builds the threaded parts' tests with ThreadSanitizer into build-tsan/ (or
# $KELVORA_TSAN_BUILD_DIR) and runs them: the translation workers of one translation run at once,
# and the comparison engine's workers search heads ahead of the thread that groups them, so a data
# race between them, their owners and their result views shows up here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORA_TSAN_BUILD_DIR:-$root/build-tsan}
KELVORA_BUILD_DIR=$build "$root/scripts/build.sh" -DKELVORA_SANITIZE_THREAD=ON -DBUILD_GUI=OFF \
  --target translate_tests --target analysis_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
no_proxy=127.0.0.1,localhost "$build/tests/translate/translate_tests" --gtest_brief=1
# The engine's threaded paths: grouping on several threads, a run stopped by an exception, a run
# started from inside another, and whole analysis runs.
"$build/tests/analysis/analysis_tests" --gtest_brief=1 \
  --gtest_filter='ComparisonEngine.Groups*:ComparisonEngine.Exception*:ComparisonEngine.RunStarted*:AnalysisRunTest.*'
