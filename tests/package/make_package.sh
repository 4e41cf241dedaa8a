# Sourced by the package tests: make_package BUILD_DIR OUT_DIR VERSION makes
# the Debian package of the build in OUT_DIR, a folder of the test's own (the
# staging tree goes there too, so runs at once never meet), and prints its
# path.
make_package() {
  local build=$1 out=$2 version=$3
  mkdir -p "$out"
  (cd "$build" && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; return 1; }
  local deb=$out/korvanthe_${version}_$(dpkg --print-architecture).deb
  [[ -f $deb ]] || { echo "cpack made no $deb:" >&2; cat "$out/cpack.log" >&2; return 1; }
  echo "$deb"
}
