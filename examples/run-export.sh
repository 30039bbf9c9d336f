#!/usr/bin/env bash
# The main job, run by ./dev export: loads an example drawing into the
# command-line host, which loads the plug-in bundle and calls its routines.
set -euo pipefail
build=${1:?usage: run-export.sh BUILD_DIR [DRAWING]}
here=$(cd "$(dirname "$0")" && pwd)
drawing=${2:-$here/empty.drawing.json}
slvhost="$build/bin/slvhost"

echo "== plug-in check routine on $drawing"
answer=$("$slvhost" call "$drawing" Check_SLV_Export_8)
echo "Check_SLV_Export_8 -> $answer"
[ "$answer" = true ] || { echo "the plug-in did not answer true" >&2; exit 1; }
echo "The export routine itself is not built yet: this run checked the host path only"
echo "(drawing file, bundle loading with dlopen, module protocol, routine dispatch)."
