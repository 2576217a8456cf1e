#!/usr/bin/env bash
# Runs one fuzz target for FUZZ_SECONDS (default 5) over its committed seeds and what earlier
# runs found. New inputs go to the found folder; an input that crashes, hangs for 10 s or
# takes more than 2 GB is saved under the artifact prefix and fails the run.
set -euo pipefail
target=$1 found=$2 seeds=$3 artifacts=$4
# The files that targets write for each input stay in memory rather than wear the disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
exec "$target" -max_total_time="${FUZZ_SECONDS:-5}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "$found" "$seeds"
