#!/usr/bin/env bash
# Fails when clang-tidy finds what .clang-tidy asks about in the program's sources (src/). Each
# source is compiled as the given build folder compiles it (its compile_commands.json), so this
# runs after the build, when the headers moc and uic write are there; those and the other
# generated sources lie in the build folder and are not checked. The tests are left out: they
# would double the check's time on two cores.
set -euo pipefail
build=$(realpath "${1:?usage: check-tidy.sh BUILD_FOLDER}")
cd "$(dirname "$0")/.."
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy check: no $build/compile_commands.json; configure and build there first" >&2
  exit 1
fi
# run-clang-tidy takes a regular expression of the files to check.
root=$(pwd | sed 's/[][\.*^$+?(){}|]/\\&/g')
# Its output is always coloured; CTest's log is read as plain text.
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "^$root/src/.*\.cpp$" |
  sed 's/\x1b\[[0-9;]*m//g'
echo "tidy check: no findings"
