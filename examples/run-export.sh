#!/usr/bin/env bash
# The main job, run by ./dev export: loads an example drawing into the
# command-line host, which loads the plug-in bundle and calls its export
# routine; the scene file goes under the build folder and slvdump sums it up.
set -euo pipefail
build=${1:?usage: run-export.sh BUILD_DIR [DRAWING]}
here=$(cd "$(dirname "$0")" && pwd)
drawing=${2:-$here/house.drawing.json}
slvhost="$build/bin/slvhost"
slvdump="$build/bin/slvdump"

echo "== plug-in check routine on $drawing"
answer=$("$slvhost" call "$drawing" Check_SLV_Export_8) || true
echo "Check_SLV_Export_8 -> $answer"
[ "$answer" = true ] || { echo "run-export: the plug-in did not answer true" >&2; exit 1; }

name=$(basename "$drawing")
name=${name%.json}
name=${name%.drawing}
mkdir -p "$build/scenes"
scene="$build/scenes/$name.slv"
rm -f "$scene"

# ReplaceLights, SelectedObjOnly, NewFileMode, export_all_colors, library version
echo "== export of $drawing into a new scene file"
# slvhost fails for an error code, and says on stderr what the code means.
status=0
code=$("$slvhost" call "$drawing" SLV_Export_8 true false true false 8 --save-as "$scene") || status=$?
echo "SLV_Export_8 -> $code"
[ "$status" -eq 0 ] && [ "$code" = 0 ] || { echo "run-export: the export answered ${code:-nothing}" >&2; exit 1; }
[ -f "$scene" ] || { echo "run-export: the export wrote no file at $scene" >&2; exit 1; }

echo "== $scene"
"$slvdump" --summary "$scene"
# The names the export gave the new scene's own entries (slvdump prints an
# entry a line, in its list's block).
"$slvdump" "$scene" | sed -n \
  -e '/^  "layers": \[/,/^  \]/s/^    {.*"name": \("[^"]*"\).*/layer: \1/p' \
  -e '/^  "cameras": \[/,/^  \]/s/^    {.*"name": \("[^"]*"\).*/camera: \1/p' \
  -e '/^  "instances": \[/,/^  \]/s/^    {.*"name": \("[^"]*"\).*/instance: \1/p'
