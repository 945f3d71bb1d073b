#!/usr/bin/env bash
# kelvar-chooser, kelvar-jpeg and kelvar-sio: sizes, key scripts, missing
# inputs and outputs are refused with their reason; nothing is written unless
# asked.
set -u
. "$(dirname "$0")/lib.sh"
data="$KELVAR_ROOT/tests/drivers/data"
cd "$work"

# Screens smaller than one text cell (8 x 19) have no text grid; the run
# still ends normally.
for size in 1024x18 7x600 1x1 1024x19; do
  run "$KELVAR_CHOOSER" --size "$size" --keys "Enter"
  expect_rc 0 "kelvar-chooser --size $size"
  expect_in "$out" "choice ran: yes" "kelvar-chooser --size $size"
done
for size in 800x600junk 0x600 800x 8193x600 x600 -800x600 " 800x600"; do
  run "$KELVAR_CHOOSER" --size "$size"
  expect_rc 2 "kelvar-chooser --size '$size'"
  expect_in "$err" "kelvar-chooser: --size" "kelvar-chooser --size '$size'"
done
for keys in "wait=abc" "wait=" "wait=-1s" "wait=1.2.3s" "wait=99999s" "Frobnicate"; do
  run "$KELVAR_CHOOSER" --keys "$keys"
  expect_rc 2 "kelvar-chooser --keys $keys"
  expect_in "$err" "kelvar-chooser: --keys: " "kelvar-chooser --keys $keys"
  expect_not_in "$err" "stod" "kelvar-chooser --keys $keys"
done
run "$KELVAR_CHOOSER" --pictures "$work/no-such-folder"
expect_rc 2 "kelvar-chooser with a missing picture folder"
expect_in "$err" "no-such-folder" "kelvar-chooser names the missing folder"

# Frames are written only into the folder asked for.
run "$KELVAR_CHOOSER" --keys "Enter"
expect_rc 0 "kelvar-chooser without --out"
[ -z "$(ls -A "$work" | grep -v '^run\.')" ] || fail "kelvar-chooser wrote files unasked: $(ls "$work")"
run "$KELVAR_CHOOSER" --keys "Enter" --out frames
expect_rc 0 "kelvar-chooser --out"
[ -f frames/frame-001.png ] || fail "kelvar-chooser --out frames wrote no frame-001.png"
expect_in "$out" "frame: frames/frame-001.png" "kelvar-chooser lists its frames"

# An --out that cannot be a folder is refused before the run, with the reason.
touch afile
run "$KELVAR_CHOOSER" --keys "Enter" --out afile/frames
expect_rc 2 "kelvar-chooser --out under a file"
expect_in "$err" "kelvar-chooser: --out afile/frames: cannot make the folder: Not a directory" \
  "kelvar-chooser --out under a file"
expect_not_in "$err" "filesystem error" "kelvar-chooser --out under a file"
expect_empty "$out" "kelvar-chooser --out under a file runs nothing"
rm afile

# kelvar-jpeg names the property the driver does not take. Each picture is
# the good one with one thing changed: its baseline frame marker (0xC0) made
# progressive (0xC2), a restart interval segment put after the start marker,
# four components in the frame header.
sof="$(LC_ALL=C grep -obUaP '\xff\xc0' "$data/option0.jpg" | head -n 1 | cut -d: -f1)"
cp "$data/option0.jpg" progressive.jpg
printf '\xc2' | dd of=progressive.jpg bs=1 seek=$((sof + 1)) conv=notrunc status=none
{ head -c 2 "$data/option0.jpg"; printf '\xff\xdd\x00\x04\x00\x10'; tail -c +3 "$data/option0.jpg"; } >restart.jpg
cp "$data/option0.jpg" cmyk.jpg
printf '\x04' | dd of=cmyk.jpg bs=1 seek=$((sof + 9)) conv=notrunc status=none
echo "not a picture" >text.jpg
for c in "progressive.jpg|progressive JPEG (marker 0xC2)" \
  "restart.jpg|has a restart interval (marker 0xDD)" \
  "cmyk.jpg|4 components: the driver decodes three" \
  "text.jpg|not a JPEG file"; do
  IFS='|' read -r file why <<<"$c"
  run "$KELVAR_JPEG" "$file" out.png
  expect_rc 1 "kelvar-jpeg $file"
  expect_in "$err" "kelvar-jpeg: $file refused (" "kelvar-jpeg $file"
  expect_in "$err" "$why" "kelvar-jpeg $file"
done
rm -f progressive.jpg restart.jpg cmyk.jpg text.jpg out.png

# kelvar-jpeg: the reason a file cannot be read; '-' for standard output.
mkdir folder.jpg
run "$KELVAR_JPEG" folder.jpg out.png
expect_rc 2 "kelvar-jpeg on a folder"
expect_in "$err" "kelvar-jpeg: cannot read folder.jpg: it is a folder" "kelvar-jpeg on a folder"
run "$KELVAR_JPEG" missing.jpg out.png
expect_rc 2 "kelvar-jpeg on a missing file"
expect_in "$err" "cannot read missing.jpg: No such file or directory" "kelvar-jpeg on a missing file"
run "$KELVAR_JPEG" "$data/option0.jpg" no-such-folder/out.png
expect_rc 2 "kelvar-jpeg into a missing folder"
expect_in "$err" "no-such-folder/out.png: No such file or directory" "kelvar-jpeg into a missing folder"
run "$KELVAR_JPEG" "$data/option0.jpg" -
expect_rc 0 "kelvar-jpeg to standard output"
[ "$(head -c 4 "$out" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "kelvar-jpeg - wrote no PNG"
expect_in "$err" "-> -" "kelvar-jpeg - reports on standard error"
run "$KELVAR_JPEG" "$data/option0.jpg" out.png
expect_rc 0 "kelvar-jpeg"
[ -s out.png ] || fail "kelvar-jpeg wrote no out.png"
finish
