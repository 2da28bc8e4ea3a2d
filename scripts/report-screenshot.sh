#!/usr/bin/env bash
# Writes the near-duplicate report of the bundled Japanese sample and photographs it in headless
# Chromium: docs/report-japanese.png (and the page itself beside the sample copy in build/samples/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORA_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" --target kelvora-cli
"$root/scripts/install-packages.sh" chromium
out=$build/samples
mkdir -p "$out"
cp "$root/samples/japanese.txt" "$out/"
# Relative to the copy, so that the page's title is the sample's name and not this machine's path.
(cd "$out" && "$build/app/cli/kelvora-cli" analyze --lang ja --report japanese.txt)
# A profile of its own, so that no user profile is touched; no network is needed or used.
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
chromium --headless --no-sandbox --disable-gpu --user-data-dir="$profile" --hide-scrollbars \
  --window-size=1100,1300 --screenshot="$root/docs/report-japanese.png" "file://$out/japanese.report.html" 2>/dev/null
echo "Wrote $root/docs/report-japanese.png"
