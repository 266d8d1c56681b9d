#!/usr/bin/env bash
# Builds korvel_init and runs it on the examples in examples/: observation
# points with a radar look geometry, and an RGF grid of a bay with its depth
# file. The print files, the grid field file and the consoles go to
# build/example/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_TESTS=OFF -DKORVEL_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target korvel_init
mkdir -p build/example
cp examples/faults.txt examples/points.txt examples/bay_points.txt examples/bay.grd examples/bay.dep build/example/
cd build/example
../deformation/korvel_init points.txt faults.txt example.prt residual | tee console.txt
echo "--- print file build/example/example.prt:"
cat example.prt

echo "--- the bay grid:"
../deformation/korvel_init bay_points.txt faults.txt bay.prt ascii | tee bay_console.txt
echo "--- grid field file build/example/bay.ini (first block: sea-surface displacement, m):"
head -n 12 bay.ini
