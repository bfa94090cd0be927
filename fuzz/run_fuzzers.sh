#!/usr/bin/env bash
# Builds the fuzz harnesses with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for SECONDS (default 60), one
# after the other, from the seed corpus in fuzz/corpus. New inputs go to
# build-fuzz/corpus/<harness>. Every kind of finding fails the run: a crash,
# a sanitizer report, a leak, a time-out or running out of memory (libFuzzer
# leaves crash-*, leak-*, timeout-* or oom-* files in build-fuzz, and exits
# with a status other than 0).
#
#   fuzz/run_fuzzers.sh [SECONDS] [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(fuzz_pdb_reader fuzz_cif_reader fuzz_list_file fuzz_summary)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTILTPAIR_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j --target "${harnesses[@]}" >/dev/null

for harness in "${harnesses[@]}"; do
  mkdir -p "build-fuzz/corpus/$harness"
  echo "== $harness, ${seconds} s"
  status=0
  (cd build-fuzz && "./fuzz/$harness" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
     -rss_limit_mb=2048 -malloc_limit_mb=2048 -print_final_stats=1 \
     "corpus/$harness" "../fuzz/corpus/$harness" > "$harness.log" 2>&1) || status=$?
  grep -E "^(#[0-9]+ +DONE|Done|stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|SUMMARY" \
    "build-fuzz/$harness.log" || true
  if [ "$status" -ne 0 ] || ls build-fuzz/crash-* build-fuzz/leak-* build-fuzz/timeout-* build-fuzz/oom-* \
       >/dev/null 2>&1; then
    echo "$harness: found a failing input (exit status $status); see build-fuzz/$harness.log" >&2
    exit 1
  fi
done
