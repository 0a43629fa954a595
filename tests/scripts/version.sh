#!/usr/bin/env bash
# cmake/version.cmake, which writes the header of the version, the commit and
# the build type at every build: the commit of the sources' own repository
# only ("unknown" without one or without git), a new commit or a changed file
# seen, the header left untouched when nothing changed (so nothing
# recompiles), and a tag's odd characters kept out of the C strings.
# Usage: version.sh PATH-TO-quorl-headless SOURCE-DIR
set -uo pipefail
src=$(realpath "$2")
. "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
cd "$tmp" || exit 1
# No user's or system's git configuration.
export HOME=$tmp GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
git() { command git -c user.name=t -c user.email=t@example.org -c init.defaultBranch=main "$@"; }

header=$tmp/out/core/buildinfo.h
write() {  # SOURCE-DIR [BUILDTYPE [CMAKE-ARGUMENTS]...]
  local dir=$1 type=${2-RelWithDebInfo}
  shift $(($# < 2 ? $# : 2))
  cmake -DQUORL_SOURCE_DIR="$dir" -DQUORL_VERSION=0.1 -DQUORL_BUILDTYPE="$type" -DQUORL_OUT="$header" "$@" \
    -P "$src/cmake/version.cmake" >cmake.log 2>&1 || fail "version.cmake on $dir: $(cat cmake.log)"
}
field() { sed -n "s/^#define QUORL_BUILDINFO_$1 \"\\(.*\\)\"$/\\1/p" "$header"; }
expect() {  # WHAT COMMIT [BUILDTYPE]
  [ "$(field VERSION)" = 0.1 ] || fail "$1: version $(field VERSION)"
  [ "$(field COMMIT)" = "$2" ] || fail "$1: commit '$(field COMMIT)', wanted '$2'"
  [ "$(field BUILDTYPE)" = "${3:-RelWithDebInfo}" ] || fail "$1: build type '$(field BUILDTYPE)'"
}

# Sources outside any repository, and without git.
mkdir plain
write "$tmp/plain"
expect "no repository" unknown
git init -q repo
echo one >repo/file
git -C repo add file && git -C repo commit -qm one
write "$tmp/repo" RelWithDebInfo -DQUORL_GIT="$tmp/no-such-git"
expect "no git" unknown
# A tarball unpacked inside another repository is at none of its commits.
mkdir repo/unpacked
write "$tmp/repo/unpacked"
expect "a folder inside another repository" unknown

# A commit, then nothing changed: the header keeps its time.
write "$tmp/repo"
first=$(git -C repo rev-parse --short HEAD)
expect "a commit" "$first"
touch -d '2000-01-01' "$header"
write "$tmp/repo"
[ "$(stat -c %Y "$header")" = "$(date -d 2000-01-01 +%s)" ] || fail "the header was rewritten with nothing changed"
# A changed file, then a new commit.
echo two >repo/file
write "$tmp/repo"
expect "a changed file" "$first-dirty"
git -C repo commit -qam two
write "$tmp/repo"
second=$(git -C repo rev-parse --short HEAD)
[ "$second" != "$first" ] && expect "a new commit" "$second"
# A worktree's .git is a file; its own commit counts.
git -C repo worktree add -q "$tmp/tree" "$first" 2>/dev/null || fail "git worktree add"
write "$tmp/tree"
expect "a worktree" "$first"

# The build type as given; empty is unknown.
write "$tmp/repo" sanitize
expect "a sanitizer build" "$second" sanitize
write "$tmp/repo" ""
expect "no build type" "$second" unknown

# A tag named with a quote and a command substitution: the header stays C
# and the name stays readable.
git -C repo tag -a -m v1 'v1"x$(z)'
write "$tmp/repo"
expect "an odd tag" 'v1_x__z_'
printf '#include "core/buildinfo.h"\nconst char* c = QUORL_BUILDINFO_COMMIT;\n' >use.cpp
c++ -fsyntax-only -I"$tmp/out" use.cpp 2>cc.log || fail "the header does not compile: $(cat cc.log)"

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
