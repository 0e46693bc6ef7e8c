#!/usr/bin/env bash
# test_imgconv.sh IMGCONV FIXTURES CORPUS: every fixture converted to each file kind and
# back to TGA gives the same TGA as the direct conversion (alpha aside where PCX drops it);
# processing options run; damaged files and bad options fail with one line and exit non-zero.
set -uo pipefail
program=$1 fixtures=$2 corpus=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each run of the converter gets 60 s; one still running then is killed and named.
imgconv=$work/imgconv
printf '#!/bin/sh\ntimeout -k 5 60 "%s" "$@"; rc=$?\n[ $rc -ne 124 ] || echo "gave up after 60 s waiting for imgconv $*" >&2\nexit $rc\n' \
  "$program" >"$imgconv"
chmod +x "$imgconv"
failures=0
check() { # description, then the command
  local what=$1; shift
  if ! "$@" >"$work/out" 2>&1; then echo "FAIL: $what"; cat "$work/out"; failures=$((failures + 1)); fi
}

# Pictures are compared in one form: through a BMP file (which holds grey as RGB8 and keeps
# alpha) into a TGA file.
canonical() { "$imgconv" "$1" "$work/c.bmp" && "$imgconv" "$work/c.bmp" "$2"; }

for f in "$fixtures"/*.dds "$fixtures"/*.tga "$fixtures"/*.bmp "$fixtures"/*.pcx "$fixtures"/*.png; do
  base=$(basename "$f")
  check "$base canonical" canonical "$f" "$work/ref.tga"
  info=$("$imgconv" --info "$work/ref.tga")
  for kind in dds tga bmp pcx png; do # every kind written is read back
    check "$base to $kind" "$imgconv" "$f" "$work/x.$kind"
    check "$base via $kind back" canonical "$work/x.$kind" "$work/back.tga"
    case "$info" in *RGBA8*) [ "$kind" = pcx ] && continue ;; esac # PCX keeps no alpha
    check "$base via $kind keeps the pixels" cmp "$work/ref.tga" "$work/back.tga"
  done
done

f=$fixtures/tga-32.tga
check "mips into dds" "$imgconv" "$f" "$work/m.dds" --mips
check "level count" grep -q "13x7 RGBA8, 4 levels" <("$imgconv" --info "$work/m.dds")
check "resize bicubic" "$imgconv" "$f" "$work/r.bmp" --resize 32x16:bicubic
check "resized size" grep -q "32x16 RGB" <("$imgconv" --info "$work/r.bmp")
check "normal map" "$imgconv" "$f" "$work/n.tga" --normal-map
check "normal map is RGB8" grep -q "13x7 RGB8" <("$imgconv" --info "$work/n.tga")
check "greyscale" "$imgconv" "$fixtures/dds-dxt5-mips.dds" "$work/g.dds" --greyscale --mips
check "grey dds" grep -q "16x8 L8, 5 levels" <("$imgconv" --info "$work/g.dds")
# Grey with alpha stays LA8 in a DDS file, also through --greyscale; the other kinds get the
# grey in red, green and blue with the alpha beside it.
la=$fixtures/tga-16-grey-alpha.tga
check "grey and alpha into dds" "$imgconv" "$la" "$work/la.dds" --greyscale
check "grey and alpha stay LA8" grep -q "13x7 LA8, 1 level" <("$imgconv" --info "$work/la.dds")
check "an LA8 file through --greyscale" "$imgconv" "$work/la.dds" "$work/la2.dds" --greyscale
check "grey and alpha into tga" "$imgconv" "$la" "$work/la.tga" --greyscale
check "tga of grey and alpha" grep -q "13x7 RGBA8" <("$imgconv" --info "$work/la.tga")
check "grey and alpha as a height map" "$imgconv" "$la" "$work/lan.tga" --normal-map

expect_failure() { # description, expected message part, command...
  local what=$1 message=$2; shift 2
  "$@" >"$work/out" 2>&1
  local rc=$?
  if [ $rc -eq 0 ] || [ $rc -ge 128 ] || ! grep -qF -- "$message" "$work/out" || [ "$(wc -l <"$work/out")" -ne 1 ]; then
    echo "FAIL: $what (exit $rc)"; cat "$work/out"; failures=$((failures + 1))
  fi
}
for bad in "$corpus"/fuzz_*/bad-*; do
  expect_failure "$(basename "$bad") refused" "cannot read" "$imgconv" "$bad" "$work/bad.tga"
done

# What each mistake is told: a table of (what, message, arguments...) with one line each.
mkdir -p "$work/folder.tga"
"$imgconv" "$fixtures/dds-dxt1-mips.dds" "$work/dxt1.dds" # a compressed file to work on
while IFS='|' read -r what message args; do
  [ -z "$what" ] && continue
  eval "set -- $args"
  expect_failure "$what" "$message" "$imgconv" "$@"
done <<EOF
depth 40|cannot read $corpus/fuzz_tga/bad-pixel-depth-40.tga: unsupported pixel depth 40|"$corpus/fuzz_tga/bad-pixel-depth-40.tga" "$work/x.tga"
missing file|cannot read $work/none.tga: cannot open the file: No such file or directory|"$work/none.tga" "$work/x.tga"
directory as input|cannot read $work/folder.tga: it is a directory|"$work/folder.tga" "$work/x.tga"
directory as output|cannot write $work/folder.tga: cannot create the file: Is a directory|"$f" "$work/folder.tga"
unknown input kind|cannot read $work/x.jpg: unknown file extension (use .dds .tga .bmp .pcx .png)|"$work/x.jpg" "$work/x.tga"
unknown output kind|cannot write $work/x.jpg|"$f" "$work/x.jpg"
bad resize|bad size '0x3'|"$f" "$work/x.tga" --resize 0x3
resize without a value|--resize needs a value: WxH|"$f" "$work/x.tga" --resize
resize too large|cannot resize|"$f" "$work/x.tga" --resize 40000x2
info without a file|--info needs a file name|--info
info with two files|--info takes one file name|--info "$f" "$f"
info after a file|--info comes alone|"$f" --info
unknown option|unknown option --bogus (imgconv --help lists the options)|"$f" "$work/x.tga" --bogus
no output file|no output file after $f|"$f"
three files|$work/c.tga is a third|"$f" "$work/b.tga" "$work/c.tga"
EOF

# The usage names the kinds, PNG among them, since it is read as well as written.
check "usage names PNG" grep -q "\.pcx and \.png files" <("$imgconv" --help)

# --mips on a block-compressed picture works on its pixels.
check "mips of a DXT1 file" "$imgconv" "$work/dxt1.dds" "$work/dxt1-mips.dds" --mips
check "DXT1 mips decompressed" grep -q "16x8 RGB8, 5 levels" <("$imgconv" --info "$work/dxt1-mips.dds")

[ $failures -eq 0 ] || { echo "imgconv: $failures checks failed"; exit 1; }
