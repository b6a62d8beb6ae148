#!/usr/bin/env bash
# A short run of every libFuzzer target of a build made with -DVELM_FUZZ=ON
# (clang), over its seed corpus: tests/fuzz/seeds/<target>/ and the sample
# files the parsers' tests already read. A fixed seed and a fixed number of
# runs make the smoke run the same on every machine; long runs stay by hand:
#   build/src/rtf/rtf_fuzz -max_total_time=3600 CORPUS_DIR
# Usage: fuzz-smoke.sh BUILD_DIR [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
runs=${2:-2000}
fixtures=$root/../shared/fixtures/xbase
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seed() {  # seed TARGET FILE...: copies the files into the target's corpus
  local target=$1
  shift
  mkdir -p "$work/$target"
  [ $# -eq 0 ] || cp "$@" "$work/$target/"
}

for d in "$root"/tests/fuzz/seeds/*/; do
  seed "$(basename "$d")" "$d"*
done
seed rtf_fuzz "$root"/src/rtf/testdata/*.rtf "$root"/src/rtf/testdata/fuzz/*
seed sylk_fuzz "$root"/src/exchange/testdata/workbooks/*.slk
seed biff_fuzz "$root"/src/exchange/testdata/workbooks/*.xls
# Tables and indexes as another engine wrote them: the table with its memo
# after the "FPT!" marker the target splits at; the index behind a flags byte.
mkdir -p "$work/dbf_fuzz" "$work/cdx_fuzz"
{ cat "$fixtures/people_fox.dbf"; printf 'FPT!'; cat "$fixtures/people_fox.fpt"; } >"$work/dbf_fuzz/people_fox"
{ printf '\0'; cat "$fixtures/people_fox.cdx"; } >"$work/cdx_fuzz/people_fox"
{ printf '\3'; cat "$fixtures/people_fox.cdx"; } >"$work/cdx_fuzz/people_fox_modify"

failed=0
count=0
while IFS= read -r bin; do
  target=$(basename "$bin")
  count=$((count + 1))
  mkdir -p "$work/$target"
  start=$(date +%s)
  # -timeout: one input slower than that is a hang; the bound on the whole
  # run only guards against a machine far slower than expected.
  if QT_QPA_PLATFORM=offscreen "$bin" -seed=1 -runs="$runs" -max_total_time=300 -timeout=30 \
      -rss_limit_mb=4096 -artifact_prefix="$work/$target-" "$work/$target" >"$work/$target.log" 2>&1; then
    echo "fuzz $target: $runs runs, $(( $(date +%s) - start )) s"
  else
    echo "fuzz $target FAILED; its log:" >&2
    tail -n 60 "$work/$target.log" >&2
    for a in "$work/$target"-*; do
      [ -e "$a" ] && { echo "input $(basename "$a") (base64):" >&2; base64 "$a" | head -c 4000 >&2; echo >&2; }
    done
    failed=1
  fi
done < <(find "$build" -type f -executable -name '*_fuzz' | sort)

if [ "$count" -eq 0 ]; then
  echo "no fuzz target in $build" >&2
  exit 1
fi
exit "$failed"
