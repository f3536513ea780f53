#!/usr/bin/env bash
# By hand, not in CI: plays a 60-second song of 100 held voices (a sustained, looped program of
# the demo kit on the Virtual Sampler) through a JACK dummy server started here, and reports the
# server's xruns and what davuvi-cli saw (xruns, the most voices at once). Run it on an otherwise
# idle machine; it takes a little over a minute.
#
# Usage: scripts/bench_jack_xruns.sh [BUILD_DIR]      (default: build-release, else build)
#   PROGRAM=n   the GM program played (default 48, a string ensemble)
#   SECONDS_LONG=n   the song's length (default 60)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-}"
if [ -z "$build" ]; then
  build="$root/build-release"
  [ -x "$build/src/cli/davuvi-cli" ] || build="$root/build"
fi
cli="$build/src/cli/davuvi-cli"
kit="$build/data/demokit"
for need in "$cli" "$kit/demo.igr"; do
  [ -e "$need" ] || { echo "bench_jack_xruns: $need not found; build first" >&2; exit 1; }
done
command -v jackd >/dev/null || { echo "bench_jack_xruns: jackd not found" >&2; exit 1; }

work="$(mktemp -d /tmp/davuvi_bench_xruns.XXXXXX)"
server="davuvi-xruns-$$"
jackd_pid=""
cleanup() {
  if [ -n "$jackd_pid" ]; then
    kill "$jackd_pid" 2>/dev/null || true
    while kill -0 "$jackd_pid" 2>/dev/null; do sleep 0.1; done
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The song: every 2 s a chord of 100 notes held 1.7 s (its releases end before the next chord).
PROGRAM="${PROGRAM:-48}" SECONDS_LONG="${SECONDS_LONG:-60}" python3 - "$work/voices.mid" <<'PY'
import os, struct, sys
def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)
program, seconds = int(os.environ["PROGRAM"]), int(os.environ["SECONDS_LONG"])
events = [(0, bytes([0xC0, program]))]
for chord in range(seconds // 2):
    start = chord * 480            # 120 ticks a quarter at 120 bpm: 2 s
    for i in range(100):
        events.append((start, bytes([0x90, 36 + i % 50, 90])))
        events.append((start + 408, bytes([0x80, 36 + i % 50, 0])))
events.sort(key=lambda e: (e[0], e[1][0] == 0x90))
body, last = b"", 0
for tick, data in events:
    body += vlq(tick - last) + data
    last = tick
body += vlq(480) + b"\xff\x2f\x00"
with open(sys.argv[1], "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 1, 1, 120) + b"MTrk" + struct.pack(">I", len(body)) + body)
PY

export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="$server"
jackd -R -P 70 -n "$server" -d dummy -r 44100 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
up=0
for _ in $(seq 100); do
  if jack_lsp -s "$server" 2>/dev/null | grep -q "^system:playback_1"; then up=1; break; fi
  sleep 0.1
done
[ "$up" = 1 ] || { echo "bench_jack_xruns: jackd did not come up" >&2; cat "$work/jackd.log" >&2; exit 1; }

start=$(date +%s%N)
"$cli" --settings /nonexistent/davuvi.conf play "$work/voices.mid" --igr "$kit/demo.igr" \
  --sampler-channels 1 --port none --audio jack 2>"$work/play.err" || true
end=$(date +%s%N)
cat "$work/play.err"
echo "played for $(awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 1e9 }') s;" \
  "jackd counted $(grep -c -i xrun "$work/jackd.log" || true) xruns"
