#!/usr/bin/env bash
# Builds a release build and a Debian package of it (build-release/*.deb),
# installing /usr/bin/bfmail, /usr/bin/bfmail-tool, the data files in
# /usr/share/brightfern-mail, the desktop entry and the icon.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBF_BUILD_TESTS=OFF \
      -DBF_BUILD_BENCH=OFF
cmake --build build-release
(cd build-release && cpack -G DEB)
ls build-release/*.deb
