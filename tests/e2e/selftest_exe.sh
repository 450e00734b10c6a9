#!/usr/bin/env bash
# Runs the real executable's self-test against a throw-away user profile and checks the report.
set -euo pipefail
exe="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.codex" "$work/out"
printf 'model = "gpt-5.6-luna"\n' > "$work/home/.codex/config.toml"

# --selftest as the last argument writes selftest.json in the current folder.
(cd "$work/out" && env -i PATH="$PATH" HOME="$work/home" "$exe" --other --selftest)
report="$work/out/selftest.json"
test -f "$report" || { echo "no report written"; exit 1; }
if LC_ALL=C grep -q '[^ -~]' <(tr -d '\n' < "$report"); then echo "report is not pure ASCII"; exit 1; fi
[ "$(tail -c 1 "$report")" = "}" ] || { echo "report ends with a line break"; exit 1; }
python3 - "$report" "$work/home/.codex" <<'PY'
import json, sys
with open(sys.argv[1], encoding="ascii") as f:
    r = json.load(f)
assert list(r) == ["version", "packaged", "resource_root", "runtime", "skill", "store", "codex_home",
                   "skill_installed"], list(r)
assert r["version"] == "1.6.3"
assert r["packaged"] is False and r["resource_root"] is None, r
assert "Qt 6" in r["runtime"], r["runtime"]
assert r["skill"]["has_frontmatter"] and r["skill"]["name_line_ok"] and r["skill"]["description_single_line"], r["skill"]
assert r["codex_home"]["best"] == sys.argv[2], r["codex_home"]
assert r["skill_installed"] == ["missing", "尚未安裝"], r["skill_installed"]
print("selftest report ok")
PY

# A path after the switch is taken as it stands, even one that looks like another switch.
(cd "$work/out" && env -i PATH="$PATH" HOME="$work/home" "$exe" --selftest -report.json)
test -f "$work/out/-report.json"

# A report that cannot be written ends with a failure status.
if env -i PATH="$PATH" HOME="$work/home" "$exe" --selftest "$work/missing/dir/r.json" 2>/dev/null; then
  echo "unwritable report path did not fail"; exit 1
fi
echo "selftest_exe: all checks passed"
