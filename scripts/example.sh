#!/usr/bin/env bash
# Builds korvel_init and runs it on the example in examples/; the print file
# and the console go to build/example/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_TESTS=OFF -DKORVEL_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target korvel_init
mkdir -p build/example
cp examples/faults.txt examples/points.txt build/example/
cd build/example
../deformation/korvel_init points.txt faults.txt example.prt residual | tee console.txt
echo "--- print file build/example/example.prt:"
cat example.prt
