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
answer=$("$slvhost" call "$drawing" Check_SLV_Export_8)
echo "Check_SLV_Export_8 -> $answer"
[ "$answer" = true ] || { echo "the plug-in did not answer true" >&2; exit 1; }

name=$(basename "$drawing")
name=${name%.json}
name=${name%.drawing}
mkdir -p "$build/scenes"
scene="$build/scenes/$name.slv"
rm -f "$scene"

# ReplaceLights, SelectedObjOnly, NewFileMode, export_all_colors, library version
echo "== export of $drawing into a new scene file"
code=$("$slvhost" call "$drawing" SLV_Export_8 true false true false 8 --save-as "$scene")
echo "SLV_Export_8 -> $code"
[ "$code" = 0 ] || { echo "the export answered $code" >&2; exit 1; }
[ -f "$scene" ] || { echo "the export wrote no file at $scene" >&2; exit 1; }

echo "== $scene"
"$slvdump" --summary "$scene"
