#!/usr/bin/env bash
# `cmake --install` of a built tree into a scratch prefix: every file in its place, the menu entry
# and the man page well-formed (when the tools to check them are installed), and the installed
# davuvi-cli renders the installed sampler demo song with the installed kit.
#   tests/packaging/install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
fail() { echo "install test: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "$(cat "$work/install.log")"
data=$prefix/share/midi-davuvi
for file in bin/davuvi bin/davuvi-cli \
  share/midi-davuvi/demo.mid share/midi-davuvi/sampler-demo.mid \
  share/midi-davuvi/demokit/demo.igr share/midi-davuvi/demokit/sampler-demo.mid \
  share/midi-davuvi/demokit/demo-wave.wav share/midi-davuvi/demokit/demo-wave.wav.fvi \
  share/midi-davuvi/manual/index.html share/midi-davuvi/manual/main-window.png \
  share/applications/midi-davuvi.desktop share/icons/hicolor/scalable/apps/midi-davuvi.svg \
  share/man/man1/davuvi-cli.1; do
  [ -s "$prefix/$file" ] || fail "$file is missing"
done
[ -x "$prefix/bin/davuvi" ] && [ -x "$prefix/bin/davuvi-cli" ] || fail "a program is not executable"

desktop=$prefix/share/applications/midi-davuvi.desktop
grep -qx 'Exec=davuvi %f' "$desktop" || fail "the menu entry does not open a file with davuvi"
grep -qx 'MimeType=audio/midi;audio/x-midi;' "$desktop" || fail "the menu entry opens no MIDI files"
grep -qx 'Icon=midi-davuvi' "$desktop" || fail "the menu entry has not the installed icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "the menu entry is not valid"
fi
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/davuvi-cli.1" 2>&1)
  [ -z "$warnings" ] || fail "the man page: $warnings"
fi
grep -q "$prefix/share/midi\\\\-davuvi\|/share/midi\\\\-davuvi" "$prefix/share/man/man1/davuvi-cli.1" ||
  fail "the man page does not name the data folder"

# The installed song finds the installed kit by itself: it sounds as the build's song does with
# the build's kit named on the command line.
"$prefix/bin/davuvi-cli" render "$data/demokit/sampler-demo.mid" "$work/installed.wav" \
  >"$work/render.log" 2>&1 || fail "the installed davuvi-cli: $(cat "$work/render.log")"
"$build/src/cli/davuvi-cli" render "$build/data/demokit/sampler-demo.mid" "$work/built.wav" \
  --igr "$build/data/demokit/demo.igr" >"$work/render.log" 2>&1 || fail "$(cat "$work/render.log")"
cmp -s "$work/installed.wav" "$work/built.wav" ||
  fail "the installed demo song does not sound as the built one"
echo "install test: $(find "$prefix" -type f | wc -l) files installed, the demo song renders"
