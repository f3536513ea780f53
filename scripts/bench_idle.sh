#!/usr/bin/env bash
# Measures what the desktop program costs while it waits for the user: under Xvfb, `davuvi` is
# started with the demo song, which it plays once; after the window shows and the song has played
# to its end, the process's CPU time (user + system) is read from /proc over 10 idle seconds and
# printed as a percentage of one core. Target: under 1 %. Runs in a temporary HOME with settings
# of its own (no MIDI output: the Virtual Sampler plays), so no dialog waits and the user's
# settings stay untouched. Builds nothing: run it after the release build.
#
# Usage: scripts/bench_idle.sh [BUILD_DIR]      (default: build-release)
#   IDLE_SECONDS=n          length of the measurement (default 10)
#   DAVUVI_BENCH_STRICT=1   exit with status 3 when the target is missed
#
# Needs xvfb-run and xwininfo (packages xvfb, x11-utils). Starts its own X server through
# xvfb-run and stops the program it started by its process id.
set -euo pipefail

idle_seconds=${IDLE_SECONDS:-10}

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-build-release}"
if [ ! -d "$build" ] && [ -d "$root/$build" ]; then build="$root/$build"; fi
app="$build/src/app/shell/davuvi"
cli="$build/src/cli/davuvi-cli"
song="$root/data/demo.mid"
if [ ! -x "$app" ]; then
  echo "bench_idle: $app not found; build the release folder first (cmake --build $build --target davuvi)" >&2
  exit 1
fi

# Inside the X server: the measurement.
if [ "${BENCH_IDLE_INSIDE:-}" != 1 ]; then
  export BENCH_IDLE_INSIDE=1 IDLE_SECONDS="$idle_seconds"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build"
fi

work="$(mktemp -d /tmp/davuvi_bench_idle.XXXXXX)"
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME/Zizivar Applications" "$XDG_STATE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Hardware]\noutput-device=7171\n' >"$XDG_CONFIG_HOME/Zizivar Applications/MIDI Davuvi.conf"

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
holds() { awk "BEGIN { exit !($1) }"; }
# CPU seconds (user + system) a process has used so far.
cpu_seconds() {
  local fields
  read -r -a fields <"/proc/$1/stat"
  # utime and stime are fields 14 and 15; the name field has no blanks for this program.
  calc "(${fields[13]} + ${fields[14]}) / $(getconf CLK_TCK)"
}

# The song plays once from the start: the idle time begins a few seconds after its end (the
# player's stop and the windows' last updates are not idle).
song_seconds=20
if [ -x "$cli" ]; then
  duration="$("$cli" info "$song" | awk '/^Duration:/ {print $2}')"
  song_seconds="$(awk -v d="$duration" 'BEGIN { n = split(d, p, ":"); print p[1] * 60 + p[2] }')"
fi

"$app" "$song" >"$work/program.log" 2>&1 &
app_pid=$!
title="$(basename "$song")"
until xwininfo -root -tree 2>/dev/null | grep -F -- "$title" | grep -qv "has no name"; do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "bench_idle: davuvi ended before it showed $title" >&2
    cat "$work/program.log" >&2
    exit 1
  fi
  sleep 0.05
done
sleep "$(calc "$song_seconds + 5")"

c0="$(cpu_seconds "$app_pid")"
t0="$(date +%s.%N)"
sleep "$idle_seconds"
c1="$(cpu_seconds "$app_pid")"
t1="$(date +%s.%N)"
percent="$(calc "100 * ($c1 - $c0) / ($t1 - $t0)")"
printf 'idle with %s loaded: %.2f %% of one core over %d s (target under 1 %%)\n' \
  "$title" "$percent" "$idle_seconds"

kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
if holds "$percent >= 1" && [ "${DAVUVI_BENCH_STRICT:-}" = 1 ]; then exit 3; fi
exit 0
