#!/usr/bin/env bash
# Makes the example files in data/examples with the program itself: shmoo.prm
# is the settings after a few keys (six colonies of seven ants with 16 states,
# a maze, two food patches, a wrapping screen), wobrel.wld the world that
# 300000 cycles from those settings evolved.
# Usage: tools/make-examples.sh PATH-TO-quorl-headless
set -euo pipefail
bin=$(realpath "$1")
out=$(realpath "$(dirname "$0")/../data/examples")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
"$bin" --clock 2718 --keys 'ENTER N N M M V k j j s w type:shmoo.prm' >/dev/null
"$bin" --clock 5 --start --keys 'wait:300000 W type:wobrel.wld' shmoo.prm >/dev/null
cp shmoo.prm wobrel.wld "$out/"
