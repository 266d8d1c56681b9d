#!/usr/bin/env bash
# Builds the quillabrand plug-in for GNU Octave (build/spiderweb/quillabrand.mex;
# needs cmake, g++ and octave-dev) and runs examples/quillabrand_example.m with
# it, which writes the spiderweb file build/example/cyclone.spw.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in mkoctfile octave-cli; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool not found: the plug-in needs GNU Octave's octave-dev package (see README.md)" >&2
    exit 1
  fi
done
# Configuring again also looks for Octave's mex.h again, so a tree configured
# before octave-dev was installed gets the plug-in target now. A tree that is
# already configured keeps its options (a test tree keeps its tests); a new one
# is configured like scripts/example.sh does, without tests or benchmarks.
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_TESTS=OFF -DKORVEL_BENCH=OFF >/dev/null
fi
cmake --build build -j "$(nproc)" --target quillabrand_mex
octave-cli --no-history examples/quillabrand_example.m
