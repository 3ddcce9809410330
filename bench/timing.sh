# Timing helpers shared by the benchmarks (sourced; plain sh). The caller sets $reps.

now_ns() { date +%s%N; }

# Whole-process time of the command in nanoseconds: the mean over $reps runs in a row, the
# fastest of three such batches.
timed() {
  best=""
  for batch in 1 2 3; do
    t0=$(now_ns)
    r=0
    while [ "$r" -lt "$reps" ]; do
      "$@" > /dev/null
      r=$((r + 1))
    done
    t1=$(now_ns)
    t=$(((t1 - t0) / reps))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
