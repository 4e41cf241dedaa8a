#!/usr/bin/env bash
# Makes the Debian package from the build and checks it as a user of it would:
# its file list is exactly the programs, the content, the desktop entry, the
# metadata, the icons, the manual pages and the documents; its control fields
# name the game and its dependencies; the desktop entry and the metadata
# validate; the icons have their sizes; the compressed pages carry no time
# stamp; and lintian finds no error or warning.
#
# usage: package_contents_test.sh BUILD_DIR CONTENT_LIST VERSION
set -euo pipefail
build=$1 content_list=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

source "$(dirname "$0")/make_package.sh"
deb=$(make_package "$build" "$work/out" "$version")

# --- The file list ---------------------------------------------------------
icons=(16 24 32 48 64 128 256)
{
  for p in korvanthe korvanthe-chart korvanthe-save; do echo "/usr/games/$p"; done
  sed 's|^|/usr/share/games/lumo-korvanthe/|' "$content_list"
  echo /usr/share/applications/org.quessim.Korvanthe.desktop
  echo /usr/share/metainfo/org.quessim.Korvanthe.metainfo.xml
  for s in "${icons[@]}"; do echo "/usr/share/icons/hicolor/${s}x$s/apps/org.quessim.Korvanthe.png"; done
  echo /usr/share/man/man6/korvanthe.6.gz
  echo /usr/share/man/man1/korvanthe-chart.1.gz
  echo /usr/share/man/man1/korvanthe-save.1.gz
  echo /usr/share/doc/korvanthe/copyright
  echo /usr/share/doc/korvanthe/changelog.gz
} | sort >"$work/expected"
dpkg-deb -c "$deb" >"$work/listing"
awk '$1 !~ /^d/ {print $6}' "$work/listing" | sed 's|^\./|/|' | sort >"$work/files"
diff -u "$work/expected" "$work/files" >"$work/diff" || fail "the package's files differ from the expected list:
$(cat "$work/diff")"
# Everything belongs to root; programs are executable, nothing else is.
awk '$2 != "root/root" {print "not root/root: " $0}' "$work/listing" | grep . && fail "owners" || true
awk '$1 !~ /^d/ && $6 ~ /^\.\/usr\/games\// && $1 != "-rwxr-xr-x" {print}
     $1 !~ /^d/ && $6 !~ /^\.\/usr\/games\// && $1 != "-rw-r--r--" {print}
     $1 ~ /^d/ && $1 != "drwxr-xr-x" {print}' "$work/listing" | grep . && fail "modes" || true

# --- The control fields ----------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == korvanthe ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture"
[[ $(field Section) == games ]] || fail "Section: $(field Section)"
[[ $(field Maintainer) =~ ^Quessim\ Soft\ \<[^@\ ]+@[^@\ ]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
description=$(field Description)
[[ $(head -n1 <<<"$description") == "keyboard rhythm game on five lanes" ]] || fail "synopsis"
(( $(wc -l <<<"$description") >= 5 )) || fail "no long description"
depends=$(field Depends)
for d in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 'libfluidsynth[0-9]+' \
         fluid-soundfont-gm fonts-ipafont-gothic; do
  grep -Eq "(^|, )$d( \(|,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done

# --- What is inside --------------------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/org.quessim.Korvanthe.desktop" ||
  fail "desktop-file-validate"
# The metadata, with the desktop entry and the icon it refers to.
appstreamcli validate-tree --no-net "$root" >"$work/appstream" 2>&1 ||
  fail "appstreamcli validate-tree: $(cat "$work/appstream")"
for s in "${icons[@]}"; do
  icon=$root/usr/share/icons/hicolor/${s}x$s/apps/org.quessim.Korvanthe.png
  # A rounded square: transparent corners, an opaque middle.
  seen=$(convert "$icon" -format "%m %wx%h %[fx:p{0,0}.a<0.05] %[fx:p{w/2,h/2}.a]" info:)
  [[ $seen == "PNG ${s}x$s 1 1" ]] || fail "icon $s: $seen (want PNG ${s}x$s 1 1)"
done
for gz in "$root"/usr/share/man/man*/*.gz "$root"/usr/share/doc/korvanthe/changelog.gz; do
  gzip -t "$gz" || fail "$gz is damaged"
  # Header: flags without a file name, and no modification time.
  read -r flags t1 t2 t3 t4 < <(od -An -tu1 -j3 -N5 "$gz")
  (( (flags & 8) == 0 && t1 + t2 + t3 + t4 == 0 )) || fail "$gz carries a name or a time stamp"
done
grep -q "All rights reserved" "$root/usr/share/doc/korvanthe/copyright" || fail "copyright"
for p in korvanthe korvanthe-chart korvanthe-save; do
  file "$root/usr/games/$p" | grep -q ", stripped" || fail "$p is not stripped"
done

# --- lintian -----------------------------------------------------------------
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
  grep -E '^[EW]: ' "$work/lintian" && fail "lintian reports errors or warnings" || true
else
  echo "lintian is not installed; its check is left out"
fi

exit $failed
