#!/usr/bin/env bash
# Installs what building and running needs, builds the program with everything the README uses beside
# it (the TNC simulator, the trace listener, the drag source, the icons cmake --install puts in place),
# and starts the program; CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs. CMake configures only for a new build
# folder or changed presets; after that the build itself re-runs it when a CMakeLists.txt changes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh run
build=build/default
if [ ! -f "$build/build.ninja" ] || [ CMakePresets.json -nt "$build/CMakeCache.txt" ]; then
  cmake --preset default >/dev/null
fi
cmake --build --preset default -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target quarn tncsim_cli tracelisten dragsource quarn_icons
exec "$build/bin/quarn" "$@"
