#!/bin/sh
# demostat's answers to the files a user may hand it: each case is the file, the status
# and a line its output must hold.
demostat=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/logs"
printf '[Beginning of demo]\n0.010\n0.020\n' > "$dir/one.log"
printf '[Beginning of demo]\n0.010\n[Beginning of demo]\n0.020\n' > "$dir/two.log"
failed=0
check() { # file status expected-text
    out=$("$demostat" "$1" 2>&1)
    status=$?
    case "$out" in *"$3"*) ;; *) echo "demostat $1: no \"$3\" in: $out"; failed=1;; esac
    [ "$status" -eq "$2" ] || { echo "demostat $1: status $status, not $2"; failed=1; }
}
check "$dir/logs" 1 "cannot read $dir/logs: it is a directory"
check "$dir/missing.log" 1 "cannot read $dir/missing.log: cannot open the file: No such file"
check "$dir/one.log" 0 "frames   2 (1 pass)"
check "$dir/two.log" 0 "frames   2 (2 passes)"
exit $failed
