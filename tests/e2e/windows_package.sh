#!/usr/bin/env bash
# The zip a Windows user downloads, tried the way the user meets it: unzipped into an empty folder in a
# Wine prefix of its own (no Qt and no compiler runtime anywhere else on the path), with a Codex home
# in the user's profile. The self-test report, the window, a second start that raises the first one
# and exits, and every library the program loads coming from its own folder or from Windows.
# Needs an X display: scripts/windows-check runs it on its private screen.
set -euo pipefail
zip=$(realpath "$1")
for c in wine wineboot wineserver winepath xwininfo python3 x86_64-w64-mingw32-gcc-posix; do
  command -v "$c" >/dev/null 2>&1 || { echo "windows_package: the command '$c' is missing"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "windows_package: no X display"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "windows_package: $*"; exit 1; }

unset WINEPATH
export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
# For the program's own runs: Wine's loader names a library it cannot find ("err:module"), and
# +loaddll every library loaded.
traced() { WINEDEBUG="-all,err+module,+loaddll" wine "$@"; }
for i in 1 2 3; do
  { wineboot -i && wineserver -w; } </dev/null >/dev/null 2>&1 && [ -f "$WINEPREFIX/system.reg" ] && break
  [ "$i" = 3 ] && fail "wineboot could not create a fresh prefix"
  sleep 2
done

# The zip holds one folder; everything the program needs is in it.
mkdir "$work/unzipped"
python3 - "$zip" "$work/unzipped" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    tops = {n.split("/")[0] for n in z.namelist()}
    assert len(tops) == 1, f"more than one top folder: {sorted(tops)}"
    need = ["tollvane.exe", "tollvane_window.dll", "app.ico", "skill/SKILL.md", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll",
            "Qt6Network.dll", "platforms/qwindows.dll", "styles/qwindowsvistastyle.dll",
            "tls/qschannelbackend.dll", "libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll"]
    top = tops.pop()
    missing = [n for n in need if f"{top}/{n}" not in z.namelist()]
    assert not missing, f"missing from the zip: {missing}"
    z.extractall(sys.argv[2])
PY
folder=$(echo "$work"/unzipped/*)
exe="$folder/tollvane.exe"
# The store beside the program, set to keep the window in the tray when it is closed.
printf '{"flags":{"close_to_tray":true}}\n' >"$folder/profiles.json"

profile=$(winepath -u "$(wine cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r')")
[ -d "$profile" ] || fail "no user profile folder in the fresh prefix ($profile)"
mkdir -p "$profile/.codex"
printf 'model = "gpt-5.6-luna"\n' >"$profile/.codex/config.toml"

# Every library the program loaded: from its own folder, or one of Wine's own (C:\windows). A missing
# one is named by the loader.
check_loads() {  # check_loads <log> <what>
  if grep -E "err:module" "$1" | grep -q "not found"; then
    grep -E "err:module" "$1" | head -n 5
    fail "$2: a library is missing"
  fi
  local foreign
  foreign=$(grep -o 'Loaded L"[^"]*"' "$1" | sed 's/^Loaded L"//; s/"$//; s/\\\\/\\/g' |
    grep -viF "$(winepath -w "$folder")" | grep -vi '^C:\\windows\\' | sort -u || true)
  [ -z "$foreign" ] || { echo "$foreign"; fail "$2: libraries loaded from outside the program's folder"; }
}

# The self-test report beside the program.
(cd "$work" && traced "$exe" --selftest "$(winepath -w "$work/report.json")" </dev/null >"$work/selftest.log" 2>&1) ||
  { cat "$work/selftest.log"; fail "--selftest failed"; }
check_loads "$work/selftest.log" "--selftest"
python3 - "$work/report.json" "$(winepath -w "$profile/.codex")" <<'PY'
import json, sys
with open(sys.argv[1], encoding="ascii") as f:
    r = json.load(f)
assert r["packaged"] is True, r
assert "Qt 6.4.2" in r["runtime"] and "MinGW-w64" in r["runtime"] and "windows" in r["runtime"], r["runtime"]
skill = r["skill"]
assert skill["has_frontmatter"] and skill["name_line_ok"] and skill["description_single_line"], skill
assert r["codex_home"]["best"].lower() == sys.argv[2].lower(), (r["codex_home"], sys.argv[2])
print("windows_package: self-test report ok:", r["runtime"])
PY

# The names of the mapped top-level windows of the program and of the cover window, top first. The
# cover is a Windows program too: Wine keeps the stacking order of its own windows only.
stack() {
  xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "\(Tollvane[^"]*\|[^"]*Notepad\)": .*/\1 \2/p' |
    while read -r id name; do
      if xwininfo -id "$id" | grep -q "Map State: IsViewable"; then echo "$name"; fi
    done
}
wait_for() {  # wait_for <seconds> <command...>
  local end=$((SECONDS + $1)); shift
  until "$@"; do [ $SECONDS -lt $end ] || return 1; sleep 0.3; done
}
top_is() { [ "$(stack | head -n 1)" = "$1" ]; }
has_window() { [[ "$(stack)" == *"$1"* ]]; }

(cd "$work" && exec env WINEDEBUG="-all,err+module,+loaddll" wine "$exe" </dev/null >"$work/first.log" 2>&1) & pids+=($!)
wait_for 90 has_window "Tollvane v" || { cat "$work/first.log" | grep -v loaddll | tail; fail "the first start shows no window"; }
title=$(stack | grep -m1 "^Tollvane v")
wine notepad </dev/null >/dev/null 2>&1 & pids+=($!)
cover() { [[ "$(stack | head -n 1)" == *Notepad ]]; }
wait_for 30 cover || fail "the cover window is not on top: $(stack | tr '\n' '|')"

(cd "$work" && timeout 60 env WINEDEBUG="-all,err+module,+loaddll" wine "$exe" </dev/null >"$work/second.log" 2>&1) || fail "the second start failed or hung"
wait_for 10 top_is "$title" || fail "the first window did not come to the front: $(stack | tr '\n' '|')"
[ "$(stack | grep -c "^Tollvane")" = 1 ] || fail "more than one program window: $(stack | tr '\n' '|')"
kill -0 "${pids[0]}" || fail "the first start ended"

# Closed, the window goes to the tray and the program runs on; a start then brings it back, though no
# search for windows finds a hidden one. The close is the one the title bar's button sends, to the main
# window alone (taskkill would send it to Qt's hidden helper windows as well, which ends any program).
cat >"$work/close_window.c" <<'C'
#include <windows.h>
int wmain(int argc, wchar_t** argv) {
    HWND window = argc > 1 ? FindWindowW(NULL, argv[1]) : NULL;
    return window && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
}
C
x86_64-w64-mingw32-gcc-posix -municode -O1 -o "$work/close_window.exe" "$work/close_window.c" ||
  fail "the helper that closes a window does not build"
wine "$work/close_window.exe" "$title" </dev/null >/dev/null 2>&1 || fail "no window \"$title\" to close"
gone() { ! has_window "Tollvane v"; }
wait_for 20 gone ||
  fail "the closed window did not go: $(stack | tr '\n' '|')"
kill -0 "${pids[0]}" || fail "closing the window ended the program although it was to stay in the tray"
(cd "$work" && timeout 60 wine "$exe" </dev/null >"$work/third.log" 2>&1) || fail "the start beside the tray failed or hung"
wait_for 20 has_window "$title" || fail "a start did not bring back the window from the tray: $(stack | tr '\n' '|')"
[ "$(stack | grep -c "^Tollvane")" = 1 ] || fail "more than one program window: $(stack | tr '\n' '|')"
check_loads "$work/first.log" "the window"
check_loads "$work/second.log" "the second start"
# (Wine writes the paths with doubled backslashes.)
grep -qF 'platforms\\qwindows.dll"' "$work/first.log" || fail "the window did not load platforms\\qwindows.dll"
grep -qF 'styles\\qwindowsvistastyle.dll"' "$work/first.log" || fail "the window did not load its style plugin"
echo "windows_package: all checks passed ($title)"
