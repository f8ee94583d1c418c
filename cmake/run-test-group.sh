#!/usr/bin/env bash
# Runs the tests of one CTest entry of a GoogleTest program (unit or end-to-end) in as few processes as the
# tests allow.
#
#   run-test-group.sh PROGRAM ENTRY SHARD SHARDS LOG_DIR TIME_LIMIT
#
# The entry's tests are those the program lists (an engine test program lists the tests of the group that
# TORVO_TEST_GROUP names), every SHARDS-th one from the SHARD-th (counted from 0), disabled ones aside.
# They run in one process; when that process ends inside a test (a crash, a sanitizer report, a test still
# running after TIME_LIMIT seconds), that test fails and the tests after it run again in a new process,
# so one fault never hides the results of the rest. Printed for a person and for .ci/run:
#   - the gtest lines of each failed test, from its "[ RUN      ]" line to its end, then
#     "== failed: NAME", "== crashed: NAME ..." or "== skipped without a reason: NAME";
#   - "[  SKIPPED ] NAME: REASON" for each test skipped for a facility this machine lacks;
#   - "== start-up failed: ..." with the end of the output when the program ends before its first test
#     (the whole entry fails, its tests counted as failed);
#   - "== failed after its tests: ..." when every test ended but the process failed afterwards (a leak
#     report at exit, a crash in the stop);
#   - the closing line "== ENTRY: N passed, N failed, N skipped".
# LOG_DIR keeps each process's whole output (ENTRY.runN.log) and each test's time (ENTRY.times: "ms name").
# Exit code 0 when every test passed or skipped with a reason.
set -uo pipefail
program=$1
entry=$2
shard=$3
shards=$4
logs=$5
limit=$6
mkdir -p "$logs"
base=$logs/$entry
rm -f "$base".*

passed=0
failed=0
skipped=0

finish() {
    echo "== $entry: $passed passed, $failed failed, $skipped skipped"
    [ "$failed" -eq 0 ]
    exit
}

# The lines of a test's section in a process's output: from its "[ RUN      ] " line to its end line, or
# to the end of the output for a test that never ended. A test may run the program again (a child process
# for a case that needs an environment of its own), whose gtest lines are part of the section; a child
# that runs the same test nests its lines inside the test's own.
section() { # log name
    awk -v n="$2" '
        { p = index($0, "[ RUN      ] ") }
        p && substr($0, p + 13) == n { on = 1; ++depth }
        on { print }
        on && !p && (index($0, "[       OK ] " n " (") || index($0, "[  FAILED  ] " n " (") ||
                     index($0, "[  FAILED  ] " n ", where") || index($0, "[  SKIPPED ] " n " (")) && --depth == 0 { exit }' "$1"
}

# The test list. A listing that fails is a start-up failure of the whole entry.
"$program" --gtest_list_tests >"$base.list.log" 2>&1
rc=$?
if [ "$rc" -ne 0 ]; then
    echo "== the end of the output of $program --gtest_list_tests:"
    tail -n 60 "$base.list.log"
    echo "== start-up failed: $entry: listing the tests ended with exit code $rc"
    failed=1
    finish
fi
awk -v shard="$shard" -v shards="$shards" '
    { sub(/  # .*/, "") }
    /^[^ ].*\.$/ { suite = $0; next }
    /^  [^ ]/ && suite != "" {
        name = suite substr($0, 3)
        if (name ~ /(^|\.|\/)DISABLED_/) next
        if (count++ % shards == shard) print name
    }' "$base.list.log" >"$base.tests"
cp "$base.tests" "$base.remaining"
total=$(wc -l <"$base.tests")
if [ "$total" -eq 0 ]; then
    echo "== $entry: the program lists no tests for it"
    finish
fi

# Runs the program with the given arguments, its output in LOG, its exit code in rc. The process is stopped
# when one test has run TIME_LIMIT seconds (or the start-up before the first test, or the stop after the
# last): the limit is a test's, as when every test was a process of its own, however many tests the
# process runs. "$base.stopped" then exists. The watcher holds none of the runner's output open, so a
# reader of that output (ctest) never waits for it.
run_watched() { # log args...
    local out=$1 pid watcher
    shift
    rm -f "$base.stopped"
    "$program" "$@" >"$out" 2>&1 &
    pid=$!
    (
        marks=-1
        since=$(date +%s)
        while kill -0 "$pid" 2>/dev/null; do
            n=$(grep -c -E '\[ (RUN      |      OK |  FAILED  |  SKIPPED ) \] ' "$out")
            if [ "$n" != "$marks" ]; then
                marks=$n
                since=$(date +%s)
            elif [ $(($(date +%s) - since)) -ge "$limit" ]; then
                touch "$base.stopped"
                kill -TERM "$pid" 2>/dev/null
                sleep 10
                kill -KILL "$pid" 2>/dev/null
                exit
            fi
            sleep 1
        done
    ) </dev/null >/dev/null 2>&1 &
    watcher=$!
    wait "$pid"
    rc=$?
    kill "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
}

run=0
while [ -s "$base.remaining" ]; do
    run=$((run + 1))
    log=$base.run$run.log
    # At most this many tests to a process, so the filter naming them stays well inside the system's
    # limit on one argument.
    head -n 800 "$base.remaining" >"$base.batch"
    run_watched "$log" --gtest_filter="$(paste -sd: "$base.batch")"
    # One line per test the process started: "ok|failed|skipped NAME MS", or "open NAME" for the test it
    # was in when it ended; "reason" when the output before the first test names a missing facility. The
    # gtest lines of a child process a test started (see section) belong to that test: a test outside the
    # batch, or the test itself once more, inside the test's own lines.
    awk -v batch="$base.batch" '
        BEGIN { while ((getline name < batch) > 0) wanted[name] = 1 }
        # A test'"'"'s OK line, also when another thread'"'"'s output broke into it after the name (gtest writes
        # the name and its time apart): what follows the name is no longer a wanted test'"'"'s name.
        function okline(line, name,   i, rest) {
            i = index(line, "[       OK ] " name)
            if (!i) return 0
            rest = substr(line, i + 13 + length(name))
            return rest == "" || substr(rest, 1, 2) == " (" || !((name rest) in wanted)
        }
        function ended(status, line,   ms) {
            if (--depth > 0) return
            ms = 0
            if (match(line, /\(([0-9]+) ms\)$/)) ms = substr(line, RSTART + 1, RLENGTH - 5)
            print status, cur, ms
            cur = ""
        }
        { p = index($0, "[ RUN      ] ") }
        p {
            name = substr($0, p + 13)
            if (!(name in wanted)) next
            if (name == cur) { ++depth; next }
            if (cur != "") print "open", cur
            cur = name; depth = 1; started = 1; reason = 0; next }
        index($0, "not on this machine: ") { if (cur != "") reason = 1; else if (!started) print "reason" }
        cur == "" { next }
        okline($0, cur) { ended("ok", $0); next }
        index($0, "[  FAILED  ] " cur " (") || index($0, "[  FAILED  ] " cur ", where") { ended("failed", $0); next }
        index($0, "[  SKIPPED ] " cur " (") { ended(reason ? "skipped" : "unexplained", $0); next }
        END { if (cur != "") print "open", cur }' "$log" >"$base.results"
    grep -q '^reason$' "$base.results" && setup_reason=1 || setup_reason=0
    ran_failed=0
    crashed=
    while read -r status name ms; do
        case $status in
            reason) continue ;;
            ok)
                passed=$((passed + 1))
                echo "$ms $name" >>"$base.times"
                ;;
            skipped)
                skipped=$((skipped + 1))
                echo "[  SKIPPED ] $name: $(section "$log" "$name" | grep -m1 -o 'not on this machine: .*')"
                ;;
            unexplained)
                if [ "$setup_reason" -eq 1 ]; then
                    skipped=$((skipped + 1))
                    echo "[  SKIPPED ] $name: $(grep -m1 -o 'not on this machine: .*' "$log")"
                else
                    failed=$((failed + 1))
                    ran_failed=1
                    section "$log" "$name"
                    echo "== skipped without a reason: $name (a skip must name the facility this machine lacks)"
                fi
                ;;
            failed)
                failed=$((failed + 1))
                ran_failed=1
                echo "$ms $name" >>"$base.times"
                section "$log" "$name"
                echo "== failed: $name"
                ;;
            open)
                failed=$((failed + 1))
                ran_failed=1
                crashed=$name
                section "$log" "$name" >"$base.crash"
                if [ "$(wc -l <"$base.crash")" -le 200 ]; then
                    cat "$base.crash"
                else
                    head -n 60 "$base.crash"
                    echo "... (the whole output is in $log)"
                    tail -n 140 "$base.crash"
                fi
                if [ -e "$base.stopped" ]; then
                    echo "== timed out: $name (still running after $limit s, stopped)"
                else
                    echo "== crashed: $name (the process ended with exit code $rc inside it)"
                fi
                ;;
        esac
    done <"$base.results"

    # The tests of the batch this process did not reach run again in the next one, after a crash only.
    awk '{ print $2 }' "$base.results" | sort >"$base.seen"
    awk 'NR == FNR { seen[$0] = 1; next } !($0 in seen)' "$base.seen" "$base.batch" >"$base.unreached"
    if [ ! -s "$base.seen" ] && [ "$rc" -ne 0 ]; then
        echo "== the end of the output of $program:"
        tail -n 60 "$log"
        if [ -e "$base.stopped" ]; then
            echo "== start-up failed: $entry: the program was still starting after $limit s, stopped; its $(wc -l <"$base.remaining") tests did not run"
        else
            echo "== start-up failed: $entry: the program ended with exit code $rc before its first test; its $(wc -l <"$base.remaining") tests did not run"
        fi
        failed=$((failed + $(wc -l <"$base.remaining")))
        finish
    fi
    awk 'NR == FNR { seen[$0] = 1; next } !($0 in seen)' "$base.seen" "$base.remaining" >"$base.left"
    mv "$base.left" "$base.remaining"
    if [ -z "$crashed" ] && [ "$rc" -ne 0 ] && [ "$ran_failed" -eq 0 ]; then
        echo "== the end of the output of $program after its last test:"
        awk '/\[ *(OK|FAILED|SKIPPED) *\] /{ n = NR } { line[NR] = $0 } END { for (i = n + 1; i <= NR; ++i) print line[i] }' "$log" | tail -n 60
        if [ -e "$base.stopped" ]; then
            echo "== failed after its tests: $entry (still running $limit s after its last test ended, stopped; the whole output is in $log)"
        else
            echo "== failed after its tests: $entry (exit code $rc after every test had ended; the whole output is in $log)"
        fi
        failed=$((failed + 1))
    fi
    if [ -s "$base.unreached" ]; then
        if [ -n "$crashed" ]; then
            echo "== running the $(wc -l <"$base.unreached") tests after $crashed again"
        else
            echo "== these tests did not run (exit code $rc):"
            cat "$base.unreached"
            failed=$((failed + $(wc -l <"$base.unreached")))
            finish
        fi
    fi
done
finish
