#!/usr/bin/env bash
# By hand, not in CI: builds the Debian package from a Release tree, installs it with
# `apt install ./file.deb` into a minimal Debian 12 made by debootstrap, and runs the installed
# programs there: davuvi-cli on the installed demo songs, and davuvi started on the offscreen
# platform with the sampler demo song, playing it until it closes itself.
#
#   scripts/check_deb.sh [RELEASE_BUILD_DIR]      (default build-deb)
#
# Needs root, debootstrap and Debian's mirror. The freshly bootstrapped system is kept in
# build/debian12-base and copied for every run into build/debian12-check, so each run installs
# into a clean system; the copy is removed after a run that passed.
set -euo pipefail
cd "$(dirname "$0")/.."
release=${1:-build-deb}
base=build/debian12-base
root=build/debian12-check
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
seconds() { date +%s.%N; }
elapsed() { awk -v from="$1" -v to="$(seconds)" 'BEGIN { printf "%.1f s", to - from }'; }

[ "$(id -u)" -eq 0 ] || { echo "check_deb.sh: run it as root (debootstrap and chroot)"; exit 1; }
command -v debootstrap >/dev/null || { echo "check_deb.sh: needs debootstrap (apt-get install debootstrap)"; exit 1; }

start=$(seconds)
cmake -S . -B "$release" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DDAVUVI_TESTS=OFF -DDAVUVI_BENCH=OFF >/dev/null
cmake --build "$release" -j "$(nproc)" >/dev/null
rm -f "$release"/midi-davuvi_*.deb
(cd "$release" && cpack -G DEB >/dev/null)
deb=$(ls "$release"/midi-davuvi_*.deb)
echo "package: $deb, $(du -k "$deb" | cut -f1) KiB, built in $(elapsed "$start")"
dpkg-deb --field "$deb" Depends | sed 's/^/  Depends: /'
echo "  $(dpkg-deb --contents "$deb" | grep -c -v '/$') files, $(dpkg-deb --field "$deb" Installed-Size) KiB installed"

if [ ! -x "$base/usr/bin/apt-get" ]; then
  start=$(seconds)
  rm -rf "$base.tmp"
  debootstrap --variant=minbase bookworm "$base.tmp" "$mirror" >"$release/debootstrap.log" 2>&1 ||
    { tail -20 "$release/debootstrap.log"; exit 1; }
  mv "$base.tmp" "$base"
  echo "Debian 12 bootstrapped into $base in $(elapsed "$start")"
fi
rm -rf "$root"
cp -a "$base" "$root"
cp "$deb" "$root/tmp/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -m 700 "$root/tmp/runtime"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

start=$(seconds)
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./tmp/$(basename "$deb")" \
  >"$release/apt.log" 2>&1 || { tail -30 "$release/apt.log"; exit 1; }
echo "apt install ./$(basename "$deb"): $(grep -c '^Setting up' "$release/apt.log") packages set up in $(elapsed "$start"); the system now takes $(du -smx "$root" | cut -f1) MiB"

data=/usr/share/midi-davuvi
echo "--- davuvi-cli --version"
in_root davuvi-cli --version
echo "--- davuvi-cli info $data/demo.mid"
in_root davuvi-cli info "$data/demo.mid"
echo "--- davuvi-cli render $data/demokit/sampler-demo.mid"
in_root davuvi-cli render "$data/demokit/sampler-demo.mid" /tmp/demo.wav
echo "rendered $(stat -c %s "$root/tmp/demo.wav") bytes"
echo "--- man davuvi-cli"
[ -s "$root/usr/share/man/man1/davuvi-cli.1" ] && echo "the man page is installed"
echo "--- davuvi --version (offscreen)"
in_root env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime davuvi --version

# The desktop program's first start, with no MIDI output device: it loads the bundled kit from
# its installed data folder and plays the song on it (silently: the system has no sound device).
echo "--- davuvi on the sampler demo song, offscreen, 4 seconds"
mkdir -p "$root/root/.config/Zizivar Applications"
printf '[Hardware]\noutput-device=7171\ninput-device=0\n' \
  >"$root/root/.config/Zizivar Applications/MIDI Davuvi.conf"
trace=()
command -v strace >/dev/null && trace=(strace -f -qq -e trace=openat -o "$release/davuvi.strace")
start=$(seconds)
status=0
"${trace[@]}" chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 \
  XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=offscreen \
  davuvi --quit-after 4 --save-as /tmp/saved.mid "$data/demokit/sampler-demo.mid" || status=$?
echo "davuvi ended with status $status after $(elapsed "$start")"
if [ ${#trace[@]} -gt 0 ]; then
  grep -q "$data/demokit/demo.igr\", O_RDONLY.*= [0-9]" "$release/davuvi.strace" &&
    echo "it read the installed demo kit ($data/demokit/demo.igr)" ||
    { echo "it did not read the installed demo kit"; status=1; }
  echo "it opened installed samples $(grep -c "$data/demokit/.*\.wav\", .*= [0-9]" "$release/davuvi.strace") times"
fi
[ "$(head -c 4 "$root/tmp/saved.mid" 2>/dev/null)" = MThd ] && echo "it saved the song it had open" ||
  { echo "it did not save the song"; status=1; }
grep -q "output-device=7171" "$root/root/.config/Zizivar Applications/MIDI Davuvi.conf" ||
  { echo "the settings were not written at exit"; status=1; }
umount "$root/proc"
trap - EXIT
if [ "$status" -eq 0 ]; then
  rm -rf "$root"
  echo "check_deb.sh: the package installs and runs on Debian 12"
else
  echo "check_deb.sh: failed; the system is left in $root"
fi
exit "$status"
