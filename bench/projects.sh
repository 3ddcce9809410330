# Project makers shared by the benchmarks and the golden run (sourced; plain sh). Each writes
# into the current folder.

# Writes N hierarchy records to P.qzh and their WBS codes, one per line, to codes.txt: a
# complete tree of fan-out 20 (WBS codes of up to four levels at 100,000 records), stored in
# a scrambled order. Inner items have viewable number 0 (a second entry "/"); leaves alternate
# between a viewable item (second entry "0") and -1 (no second entry), so `indexer` makes
# about 1.5 entries per record. Each record is printed as 340 characters with markers that tr
# turns into bytes: blank = NUL, "~" = 0xFF, "!" = 0x01 (viewable number at offset 102:
# "    " = 0, "!   " = 1, "~~~~" = -1).
make_index_hierarchy() {
  awk -v n="$1" 'BEGIN {
    digits = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"; fan = 20
    for (j = 0; j < n; j++) {
      c = substr(digits, j % fan + 1, 1)
      code[j] = (j < fan) ? c : code[int(j / fan) - 1] c
    }
    rest = sprintf("%234s", "")
    for (i = 0; i < n; i++) {
      j = (i * 7919) % n
      if ((j + 1) * fan < n) vn = "    "; else if (j % 2) vn = "!   "; else vn = "~~~~"
      printf "%-102s%s%s", code[j], vn, rest > "P.qzh.txt"
      print code[j] > "codes.txt"
    }
  }'
  tr ' ~!' '\000\377\001' < P.qzh.txt > P.qzh
  rm -f P.qzh.txt P.qze
  : > P.qzv
}

# Writes the generator benchmark project P without its hierarchy: the template fragments in
# prog/ beside a link to GENERATOR ($1), the settings, an icon picture and an empty viewable
# item file. The fragments use the layout, record and counter codes, write to the main output
# and to the screen side file, and pad with a fill directive.
make_generator_project() {
  mkdir -p prog
  ln -sf "$1" prog/generator
  printf '1   program generated\n1   screens:\n' > prog/qzproto.f01
  printf '10         ,x"10"\n1   next page button\n' > prog/qzproto.f02
  printf '1   end of screen\n2   end of side lines\n' > prog/qzproto.f03
  printf '1!  screen \n1@  name \n1%%  rows \n1&  per row \n1)  grid bottom \n2@  side of \n' \
    > prog/qzproto.f04
  printf '1#  row \n1"  height \n2#  side row \n' > prog/qzproto.f05
  printf '0   page 20\n1   close screen\n' > prog/qzproto.f06
  for f in 07 08 09 10 11 12 13 14 15 16 17; do
    printf '1A  item \n1C  name \n1N  keys \n1(  left \n1)  bottom \n1'"'"'  width \n2A  side item \n' \
      > prog/qzproto.f$f
  done
  printf '1;  icon \n1>  icon width \n1=  icon height \n' >> prog/qzproto.f08
  printf '1;  icon \n1>  icon width \n1=  icon height \n' >> prog/qzproto.f11
  printf '10         ,x"10"\n1   document page button\n' > prog/qzproto.f18
  printf '1V  document \n' > prog/qzproto.f19
  # Settings: column gap 1.0, colours 1 to 6, no picture pages, 640 x 480, row gap 1.5.
  printf '\000\012\000\001\002\003\004\005\006\000\200\002\340\001\000\017\000\000' > P.qzg
  # An icon picture of 64 x 48 pixels.
  { printf '\012\005\001\010\000\000\000\000\100\000\060\000'; head -c 116 /dev/zero; } > ICON.PCC
  : > P.qzv
}

# Writes N hierarchy records of the generator benchmark to P.qzh and indexes them with
# INDEXER ($2): a complete tree of fan-out 12 in which inner items have viewable number 0
# (their menu entry is skipped for their children) and every leaf is a text button (-1)
# except every seventh, which shows the icon picture. Markers as in make_index_hierarchy.
make_generator_hierarchy() {
  awk -v n="$1" 'BEGIN {
    digits = "ABCDEFGHIJKL"; fan = 12
    for (j = 0; j < n; j++) {
      c = substr(digits, j % fan + 1, 1)
      code[j] = (j < fan) ? c : code[int(j / fan) - 1] c
    }
    rest = sprintf("%131s", "")
    for (j = 0; j < n; j++) {
      vn = ((j + 1) * fan < n) ? "    " : "~~~~"
      icon = (vn == "~~~~" && j % 7 == 0) ? "ICON" : ""
      printf "%-102s%s%-41s%-61s%s%s", code[j], vn, "Item" code[j], icon, c, rest
    }
  }' > P.qzh.txt
  tr ' ~' '\000\377' < P.qzh.txt > P.qzh
  rm -f P.qzh.txt P.qze
  "$2" P > /dev/null
}
