#!/usr/bin/env bash
# Builds if needed, then analyses the bundled sample texts: results land beside copies in build/samples/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORA_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" --target kelvora-cli  # only what the sample runs
out=$build/samples
mkdir -p "$out"
cp "$root"/samples/*.txt "$out/"
"$build/app/cli/kelvora-cli" analyze --lang ja "$out/japanese.txt"
"$build/app/cli/kelvora-cli" analyze --lang en "$out/english.txt"
for name in japanese english; do
  echo
  echo "== Near-duplicate groups found in $name.txt ($name.sim.txt, UTF-16 converted for display):"
  iconv -f UTF-16 -t UTF-8 "$out/$name.sim.txt" | sed 's/^/   /'
done
echo "Result files are in $out"
