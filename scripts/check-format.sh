#!/usr/bin/env bash
# Fails when a C++ source differs from what .clang-format asks for.
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests tools bench -name '*.cpp' -o -name '*.h' 2>/dev/null |
  sort | xargs clang-format --dry-run --Werror
echo "format check: all sources formatted"
