#!/usr/bin/env bash
# Renders every tune under content/songs the way the game hears it (abc2midi,
# then FluidSynth with the game's soundfont, rate and gain) and prints one row
# per tune: length, length in sixteenths, tempo range, and loudness.
# "warn" counts abc2midi warnings and errors; "grid" counts note-ons off the
# sixteenth grid. abc2midi starts every voice track one tick late, so a
# note-on at tick t sits on the grid when t-1 does.
# abc2midi 4.84 also ends the tempo track late, by the tick of the last tempo
# change, which would leave a tune with an accelerando running on in silence;
# midicopy (from the same package) cuts the file at the last note-off first.
# usage: bench/song_loudness.sh [SONG_DIR] [SOUNDFONT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
songs=${1:-$root/content/songs}
sf2=${2:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
for tool in abc2midi mftext midicopy fluidsynth sox; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
[ -f "$sf2" ] || { echo "missing soundfont: $sf2" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-4s %8s %6s %5s %5s %5s %5s %8s %8s\n' code len_s 16ths bpmlo bpmhi warn grid rms_dB peak_dB
for abc in "$songs"/*.abc; do
  code=$(basename "$abc" .abc)
  mid="$work/$code.mid"
  wav="$work/$code.wav"
  abc2midi "$abc" -o "$mid" >"$work/$code.log" 2>&1 || { echo "$code: abc2midi failed" >&2; cat "$work/$code.log" >&2; exit 1; }
  last=$(mftext "$mid" | awk '/Note off/ || (/Note on/ && /vol=0$/) { t = substr($1, 6) + 0; if (t > m) m = t } END { print m + 0 }')
  midicopy -to "$last" "$mid" "$work/$code.cut.mid" >/dev/null
  mv "$work/$code.cut.mid" "$mid"
  midi=$(mftext "$mid" | awk '
    /^Header/ { split($0, h, "division="); div = h[2] + 0 }
    /Tempo, microseconds-per-MIDI-quarter-note=/ {
      t = substr($1, 6) + 0; split($0, u, "="); us = u[3] + 0
      nt++; tt[nt] = t; tu[nt] = us
    }
    /Note on/ && !/vol=0$/ {
      t = substr($1, 6) + 0
      if ((t - 1) % (div / 4) != 0) off++
    }
    /Note off/ || (/Note on/ && /vol=0$/) {
      t = substr($1, 6) + 0; if (t > last) last = t
    }
    END {
      # tempo events are written in time order into the first track
      s = 0; pt = 0; pu = 500000; lo = 1e9; hi = 0
      for (i = 1; i <= nt; i++) {
        if (tt[i] >= last) break
        s += (tt[i] - pt) * pu / div / 1e6; pt = tt[i]; pu = tu[i]
      }
      s += (last - pt) * pu / div / 1e6
      for (i = 1; i <= nt; i++) { b = 60e6 / tu[i]; if (b < lo) lo = b; if (b > hi) hi = b }
      six = int((last - 1 + div / 4 - 1) / (div / 4))
      printf "%.1f %d %.0f %.0f %d", s, six, lo, hi, off + 0
    }')
  fluidsynth -ni -g 0.45 -r 44100 -F "$wav" "$sf2" "$mid" >/dev/null 2>&1
  stats=$(sox "$wav" -n stats 2>&1)
  rms=$(awk '/^RMS lev dB/ { print $4 }' <<<"$stats")
  pk=$(awk '/^Pk lev dB/ { print $4 }' <<<"$stats")
  read -r len six lo hi off <<<"$midi"
  warn=$(grep -c -i -E 'warning|error' "$work/$code.log" || true)
  printf '%-4s %8s %6s %5s %5s %5s %5s %8s %8s\n' "${code^^}" "$len" "$six" "$lo" "$hi" "$warn" "$off" "$rms" "$pk"
done
