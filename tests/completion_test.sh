#!/bin/sh
# The bash completion of projectfile (tools/completion/projectfile), in a folder of
# descriptions, projects, other files and folders: each case is the words of a command line,
# the last one being completed, and the names the completion offers for it, sorted. The
# commands and options come from the --help of the program being completed (the built one,
# and a stand-in whose usage names options of its own); a program that cannot be run gets
# the usage the completion knows.
# Usage: sh completion_test.sh BINDIR SOURCE_DIR
set -u
[ $# -eq 2 ] || { echo "usage: $0 BINDIR SOURCE_DIR"; exit 2; }
BIN=$(cd "$1" && pwd) || { echo "FAIL: no folder $1"; exit 1; }
SRC=$(cd "$2" && pwd) || { echo "FAIL: no folder $2"; exit 1; }
command -v bash >/dev/null 2>&1 || { echo "FAIL: bash is missing"; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
cd "$WORK"
mkdir "sub dir" tpl
touch my.json OTHER.JSON cafe.qzh cafe.qzv cafe.qzg Museum.QZH notes.txt "sub dir/inner.json"
# A projectfile whose usage names more options, one of them taking a description.
cat >newer <<'EOF'
#!/bin/sh
cat <<'USAGE'
Usage: projectfile build DESCRIPTION.json|BASE OUTDIR [--templates DIR] [--page FILE.json] [--allow-outside]
       projectfile pack [--strict] DESCRIPTION.json BASE
       projectfile dump BASE
       projectfile --help

  build  makes the page
USAGE
EOF
chmod +x newer

PF=$BIN/projectfile
# Each case: the words (the last completed, "" for an empty word), "=>", what is offered.
CASES="$PF ''                                   => --help --version build dump import new pack schema serve
$PF b                                           => build
$PF build ''                                    => Museum OTHER.JSON cafe my.json sub?dir tpl
$PF build my.json ''                            => sub?dir tpl
$PF build my.json out ''                        =>
$PF build --                                    => --allow-outside --help --no-cache --page --strict --templates
$PF serve --                                    => --allow-outside --help --host --no-cache --page --port --strict --templates
$PF serve ''                                    => Museum OTHER.JSON cafe my.json sub?dir tpl
$PF build --templates ''                        => sub?dir tpl
$PF build --templates = t                       => tpl
$PF build --templates tpl my.json ''            => sub?dir tpl
$PF build --templates tpl ''                    => Museum OTHER.JSON cafe my.json sub?dir tpl
$PF pack ''                                     => OTHER.JSON my.json sub?dir tpl
$PF pack my.json ''                             => Museum cafe sub?dir tpl
$PF dump ''                                     => Museum cafe sub?dir tpl
$PF dump c                                      => cafe
$PF dump 'sub dir/'                             =>
$PF pack 'sub dir/'                             => sub?dir/inner.json
$PF --help ''                                   =>
$PF unknown ''                                  =>
./newer build --                                => --allow-outside --help --page --templates
./newer build --page ''                         => OTHER.JSON my.json sub?dir tpl
./newer build --allow-outside ''                => Museum OTHER.JSON cafe my.json sub?dir tpl
./newer pack --strict ''                        => OTHER.JSON my.json sub?dir tpl
./no-such-program ''                            => --help --version build dump import new pack schema serve
./no-such-program build --t                     => --templates"

failures=0
while IFS= read -r case; do
  words=${case%%=>*}
  # The names offered, sorted and joined by "|" ("?" stands for a blank in the table).
  want=$(echo "${case#*=>}" | tr ' ' '\n' | grep -v '^$' | tr '?' ' ' | LC_ALL=C sort |
    paste -sd '|')
  got=$(bash -c '
    . "$1/tools/completion/projectfile"
    eval "COMP_WORDS=($2)"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _projectfile
    [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}"
  ' bash "$SRC" "$words" 2>&1 | LC_ALL=C sort | paste -sd '|')
  if [ "$got" != "$want" ]; then
    echo "FAIL: completing [$words] offers [$got], expected [$want]"
    failures=$((failures + 1))
  fi
done <<EOF
$CASES
EOF
[ $failures -eq 0 ] || exit 1
echo "projectfile's completion offers what each command line expects"
