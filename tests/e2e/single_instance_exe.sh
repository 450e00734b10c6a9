#!/usr/bin/env bash
# Two starts of the real program under Xvfb: the second one raises the first window and exits.
# A window of another program is put over the first one in between, so the raise shows in the
# stacking order of the X server (which, without a window manager, is exactly what the programs ask).
set -euo pipefail
exe="$1"
if ! command -v xvfb-run >/dev/null || ! command -v xwininfo >/dev/null || ! command -v xmessage >/dev/null; then
  echo "xvfb-run, xwininfo or xmessage missing"; exit 1
fi
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# A copy of its own, with the window library it loads, so that its store folder (and lock) is this
# test's alone.
mkdir -p "$work/bin" "$work/home/.codex" "$work/tmp" "$work/run"
chmod 700 "$work/run"
cp "$exe" "$work/bin/tollvane"
cp "$(dirname "$exe")/tollvane_window.so" "$work/bin/"
printf 'model = "gpt-5.6-luna"\n' > "$work/home/.codex/config.toml"
export WORK="$work"

xvfb-run -a -s "-screen 0 1280x1000x24" bash -euo pipefail -c '
  run() { env -i PATH="$PATH" HOME="$WORK/home" TMPDIR="$WORK/tmp" XDG_RUNTIME_DIR="$WORK/run" \
            DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" LANG=C.UTF-8 "$@"; }
  # The names of the mapped top-level windows of the two programs, top first (xwininfo lists the
  # children top to bottom).
  stack() {
    xwininfo -root -children | sed -n "s/^ *\(0x[0-9a-f]*\) \"\(Tollvane[^\"]*\|xmessage\)\": .*/\1 \2/p" |
      while read -r id name; do
        if xwininfo -id "$id" | grep -q "Map State: IsViewable"; then echo "$name"; fi
      done
  }
  wait_for() {  # wait_for <seconds> <command...>
    local end=$((SECONDS + $1)); shift
    until "$@"; do [ $SECONDS -lt $end ] || return 1; sleep 0.2; done
  }
  top_is() { [ "$(stack | head -n 1)" = "$1" ]; }
  has_window() { stack | grep -q "^$1"; }

  run "$WORK/bin/tollvane" & first=$!
  wait_for 30 has_window "Tollvane v" || { echo "the first start shows no window"; exit 1; }
  xmessage -geometry 1280x1000+0+0 cover & cover=$!
  wait_for 10 top_is xmessage || { echo "the cover window is not on top: $(stack | tr "\n" "|")"; exit 1; }

  start=$SECONDS
  if ! timeout 20 env -i PATH="$PATH" HOME="$WORK/home" TMPDIR="$WORK/tmp" XDG_RUNTIME_DIR="$WORK/run" \
        DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" LANG=C.UTF-8 "$WORK/bin/tollvane"; then
    echo "the second start failed or hung"; kill $first $cover; exit 1
  fi
  echo "second start ended after $((SECONDS - start)) s"
  kill -0 $first || { echo "the first instance ended"; exit 1; }
  wait_for 5 top_is "Tollvane v1.6.3" || { echo "the first window did not come to the front: $(stack | tr "\n" "|")"; kill $first $cover; exit 1; }
  [ "$(stack | grep -c "^Tollvane")" = 1 ] || { echo "more than one Tollvane window"; kill $first $cover; exit 1; }

  # The self-test still runs beside the open window.
  run "$WORK/bin/tollvane" --selftest "$WORK/report.json"
  test -f "$WORK/report.json" || { echo "no self-test report"; kill $first $cover; exit 1; }
  kill $first $cover
  wait $first 2>/dev/null || true
  echo "single_instance_exe: all checks passed"
'
