# Timing helpers shared by the benchmarks (sourced; plain sh). The caller sets $reps.

now_ns() { date +%s%N; }

# Whole-process time of the command in nanoseconds: the mean over $reps runs in a row.
batch() {
  t0=$(now_ns)
  r=0
  while [ "$r" -lt "$reps" ]; do
    "$@" > /dev/null
    r=$((r + 1))
  done
  t1=$(now_ns)
  echo $(((t1 - t0) / reps))
}

# Whole-process time of the command in nanoseconds: the fastest of three batches.
timed() {
  best=""
  for b in 1 2 3; do
    t=$(batch "$@")
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

# Paired timings on a shared machine: ROUNDS rounds, each running every command (a word: a
# program or a shell function) once as a batch, one after the other, so that a slow spell of
# the machine falls on all of them alike. Prints the median batch time of each command in
# nanoseconds, in the order given.
paired() {
  rounds=$1
  shift
  k=0
  for cmd in "$@"; do
    k=$((k + 1))
    : > "paired.$k"
  done
  round=0
  while [ "$round" -lt "$rounds" ]; do
    k=0
    for cmd in "$@"; do
      k=$((k + 1))
      batch "$cmd" >> "paired.$k"
    done
    round=$((round + 1))
  done
  k=0
  medians=""
  for cmd in "$@"; do
    k=$((k + 1))
    medians="$medians $(sort -n "paired.$k" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')"
    rm -f "paired.$k"
  done
  echo $medians
}

# A work folder for a benchmark on the disk of the build tree ($1: the program folder), not
# on a memory file system such as a tmpfs /tmp, where writes cost far less than on disk.
bench_folder() {
  mktemp -d "$(cd "$1/.." && pwd)/bench-work.XXXXXX"
}
