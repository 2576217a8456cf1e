#!/usr/bin/env bash
# Fails when a C++ source differs from what .clang-format asks for.
set -euo pipefail
cd "$(dirname "$0")/.."
folders=()
for folder in src tests tools bench fuzz; do
  [ -d "$folder" ] && folders+=("$folder")
done
find "${folders[@]}" -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run --Werror
echo "format check: all sources formatted"
