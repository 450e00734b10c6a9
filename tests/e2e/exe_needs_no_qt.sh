#!/usr/bin/env bash
# The executable names no Qt library, so a command starts without the loader resolving them; the
# window library it loads names them instead.
set -euo pipefail
exe="$1" window="$2"
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
if needed "$exe" | grep -qi 'qt'; then
  echo "the executable needs Qt: $(needed "$exe" | tr '\n' ' ')"; exit 1
fi
needed "$window" | grep -q '^libQt6Widgets' || { echo "the window library does not need Qt Widgets"; exit 1; }
echo "exe_needs_no_qt: all checks passed"
