#!/usr/bin/env bash
# Regenerates textfile/CharacterCostTables.inc from Debian's translated documentation. Run by hand
# when the tables should change; the build uses the committed file and needs none of these packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
need=()
for p in debian-faq-ja developers-reference-ja maint-guide-ja debian-reference-zh-cn debian-faq-zh-cn \
         debian-reference-zh-tw debian-faq-ko debian-policy-ja aptitude-doc-ja debian-edu-doc-ja \
         debian-edu-doc-zh-cn fortunes-zh manpages-zh kanjidic python3; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi
python3 "$root/scripts/make-character-costs.py" "$root/textfile/CharacterCostTables.inc"
