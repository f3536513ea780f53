#!/usr/bin/env bash
# The whole program under an X server: started with a song on its command line, it shows a
# window titled with the song, plays it into the capture for a few seconds, saves it under a new
# name and quits; its settings are written at exit. Run it inside xvfb-run:
#   xvfb-run -a tests/app/smoke_test.sh build/src/app/shell/davuvi data/demo.mid
set -euo pipefail
program=$1
song=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME/Zizivar Applications" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The sampler's sound output finds no server here, and starts none: JACK is not started on
# demand, and PulseAudio is looked for only at a socket nobody listens on, so no daemon is
# spawned to outlive the test.
export JACK_NO_START_SERVER=1 PULSE_SERVER=unix:$work/no-pulse-server
printf '[Hardware]\noutput-device=0\ninput-device=0\n' >"$XDG_CONFIG_HOME/Zizivar Applications/MIDI Davuvi.conf"

"$program" --capture "$work/capture.txt" --save-as "$work/saved.mid" --quit-after 3 "$song" \
  >"$work/program.log" 2>&1 &
pid=$!
name=$(basename "$song")
shown=no
for _ in $(seq 200); do
  if xwininfo -root -tree 2>/dev/null | grep -q "MIDI Davuvi .*\[$name\]"; then shown=yes; break; fi
  sleep 0.05
done
status=0
wait "$pid" || status=$?
fail() { echo "smoke test: $*"; cat "$work/program.log"; exit 1; }
[ "$shown" = yes ] || fail "no window titled with $name"
[ "$status" -eq 0 ] || fail "the program ended with status $status"
grep -q ' 9[0-9A-F] [0-9A-F][0-9A-F] [1-9A-F]' "$work/capture.txt" || fail "no note reached the capture"
[ "$(head -c 4 "$work/saved.mid")" = MThd ] || fail "the song was not saved"
grep -q '^output-device=0' "$XDG_CONFIG_HOME/Zizivar Applications/MIDI Davuvi.conf" ||
  fail "the settings were not written at exit"
echo "smoke test: window shown, $(wc -l <"$work/capture.txt") messages captured, song saved"
