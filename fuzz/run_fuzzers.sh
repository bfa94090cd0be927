#!/usr/bin/env bash
# Builds the fuzz harnesses with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for SECONDS (default 60), one
# after the other, from the seed corpus in fuzz/corpus. New inputs go to
# build-fuzz/corpus/<harness>; a crash leaves crash-* files in build-fuzz.
#
#   fuzz/run_fuzzers.sh [SECONDS] [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(fuzz_pdb_reader fuzz_list_file fuzz_summary)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTILTPAIR_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j --target "${harnesses[@]}" >/dev/null

for harness in "${harnesses[@]}"; do
  mkdir -p "build-fuzz/corpus/$harness"
  echo "== $harness, ${seconds} s"
  (cd build-fuzz && "./fuzz/$harness" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
     -print_final_stats=1 "corpus/$harness" "../fuzz/corpus/$harness" 2>&1 |
     grep -E "^(#[0-9]+ +DONE|Done|stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|SUMMARY" || true)
  if ls build-fuzz/crash-* build-fuzz/leak-* build-fuzz/timeout-* >/dev/null 2>&1; then
    echo "$harness: found a failing input in build-fuzz/" >&2
    exit 1
  fi
done
