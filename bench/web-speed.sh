#!/usr/bin/env bash
# The browser build beside the native program: cycles/s at slowdown 0 in
# headless Chromium and in quorl-headless, measured in one run, and the
# page's size compressed. Builds both first. Usage: bench/web-speed.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORL_TESTS=OFF -DQUORL_BENCH=OFF -DQUORL_WINDOW=OFF >/dev/null
cmake --build build/release -j"${QUORL_JOBS:-3}" --target quorl-headless >/dev/null 2>&1
QUORL_JOBS=${QUORL_JOBS:-3} QUORL_HEADLESS=${QUORL_HEADLESS:-$PWD/build/release/quorl-headless} scripts/web build >/dev/null 2>&1
exec node bench/web-speed.js build/web build/release/quorl-headless "${1:-10}"
