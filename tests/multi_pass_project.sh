# Sourced by the shell tests (plain sh; needs $BIN, $WORK and fail()). Packs the project both
# index builders need several passes for: 2500 records of one entry each, so that indexer
# takes passes of 2001 and 499 records and textindexer passes of 1000, 1000 and 500, and both
# write temporary runs and the index file. The project lies in $BASE_IDX, with an old index.
BASE_IDX="$WORK/idx"
mkdir -p "$BASE_IDX"
{
  printf '{"settings": {"screen_width_px": 640, "screen_height_px": 480}, "hierarchy": ['
  i=0
  while [ $i -lt 2500 ]; do
    [ $i -gt 0 ] && printf ','
    printf '{"wbs": "%d%d", "viewable_number": -1}' $((i % 7 + 1)) $((i * 7919 % 2500))
    i=$((i + 1))
  done
  printf '], "viewable_items": []}'
} >"$WORK/idx.json"
"$BIN/projectfile" pack "$WORK/idx.json" "$BASE_IDX/P" || fail "projectfile cannot pack the test project"
printf 'old index' >"$BASE_IDX/P.qze"

# The temporary runs that lie in folder $1.
runs_in() { (cd "$1" && ls | grep -E '^qz[0-9a-z][0-9]{5}$'); }
# The files of folder $1 written under a temporary name beside the file they are to replace.
temporaries_in() { (cd "$1" && ls | grep -F '~'); }

# pack_numbered DIR COUNT STEP: packs project P in DIR of COUNT records of one entry each, the
# record i with WBS code i * STEP % COUNT + 1.
pack_numbered() {
  mkdir -p "$1"
  {
    printf '{"settings": {"screen_width_px": 640, "screen_height_px": 480}, "hierarchy": ['
    i=0
    while [ $i -lt "$2" ]; do
      [ $i -gt 0 ] && printf ','
      printf '{"wbs": "%d", "viewable_number": -1}' $((i * $3 % $2 + 1))
      i=$((i + 1))
    done
    printf '], "viewable_items": []}'
  } >"$1.json"
  "$BIN/projectfile" pack "$1.json" "$1/P" || fail "projectfile cannot pack $1.json"
}
