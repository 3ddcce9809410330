#!/bin/sh
# Runs every fuzz target for SECONDS over a copy of its seed corpus (fuzz/corpus/<target>/),
# one after the other, and prints how many inputs each executed. A crash, a sanitizer report,
# a hang (an input that runs longer than 30 s), a run over 2 GB of memory or a single
# allocation over 1 GB stops the target: its input is written to BUILD/fuzz-artifacts/ and
# this script ends with status 1 after the other targets have run.
# Usage: fuzz/run.sh BUILD SECONDS
set -u
# Absolute, as a target may change its current folder.
BUILD=$(cd "$1" && pwd) || exit 1
SECONDS_EACH=$2
HERE=$(cd "$(dirname "$0")" && pwd)

# target and the longest input it takes, in bytes
TARGETS="indexers_hierarchy:8192
generator_records:8192
index_entries:4096
fragment_lines:4096
icon_size:512
project:24576
projectfile_pack:8192
projectfile_dump:24576
dos_names:256
pcx_pictures:16384
document_text:4096
imported_pictures:16384
page_finish:8192"

mkdir -p "$BUILD/fuzz-artifacts"
failed=""
summary=""
for entry in $TARGETS; do
  target=${entry%%:*}
  max_len=${entry#*:}
  program="$BUILD/fuzz/fuzz_$target"
  if [ ! -x "$program" ]; then
    echo "fuzz: $program is not built"
    failed="$failed $target"
    continue
  fi
  corpus="$BUILD/fuzz-corpus/$target"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp "$HERE/corpus/$target/"* "$corpus/"
  log="$BUILD/fuzz-artifacts/$target.log"
  echo "fuzz: $target for ${SECONDS_EACH}s"
  "$program" -max_total_time="$SECONDS_EACH" -max_len="$max_len" -timeout=30 \
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$BUILD/fuzz-artifacts/$target-" "$corpus" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  summary="$summary
  $target: ${runs:-?} inputs in ${SECONDS_EACH}s"
  if [ $status -ne 0 ]; then
    echo "fuzz: $target FAILED (status $status); the end of $log:"
    tail -40 "$log"
    failed="$failed $target"
  fi
done
echo "fuzz: executions per target:$summary"
if [ -n "$failed" ]; then
  echo "fuzz: failed:$failed"
  exit 1
fi
echo "fuzz: no crash"
