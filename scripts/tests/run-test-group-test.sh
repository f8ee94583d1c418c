#!/usr/bin/env bash
# Runs cmake/run-test-group.sh on a stand-in test program that prints gtest's lines: a failed test, a
# crash, a hung test, a skip with and without a reason, an OK line another thread's output broke into, and
# tests that run the program again as a child (whose own gtest lines land in the same output). Each must be reported by its full name, the tests
# after a crash or a hang must still run, and a child's lines must not end the test that started it.
set -u
runner=$(cd "$(dirname "$0")/../../cmake" && pwd)/run-test-group.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-in: --gtest_list_tests lists Cases.*; --gtest_filter=A:B runs the named tests in list order.
cat >"$work/program" <<'EOF'
#!/usr/bin/env bash
tests="Passes Fails Crashes AfterCrash Hangs AfterHang ChildOfAnother ChildOfItself CrashAfterChild SkipsWithReason SkipsSilently Interleaved Interleaved2 Last"
if [ "${1:-}" = --gtest_list_tests ]; then
    echo "Cases."
    for t in $tests; do echo "  $t"; done
    exit 0
fi
filter=:${1#--gtest_filter=}:
ok() { echo "[       OK ] Cases.$1 (3 ms)"; }
child() { # name
    echo "[ RUN      ] $1"
    echo "[       OK ] $1 (1 ms)"
    echo "[  PASSED  ] 1 test."
}
for t in $tests; do
    [[ $filter == *":Cases.$t:"* ]] || continue
    echo "[ RUN      ] Cases.$t"
    case $t in
        Fails) echo "expected 1, got 2"; echo "[  FAILED  ] Cases.$t (4 ms)" ;;
        Crashes) echo "ERROR: AddressSanitizer: heap-use-after-free"; exit 1 ;;
        Hangs) exec sleep 30 ;;
        ChildOfAnother) child Child.Case; ok $t ;;
        ChildOfItself) child Cases.$t; ok $t ;;
        CrashAfterChild) child Cases.$t; exit 3 ;;
        SkipsWithReason) echo "not on this machine: no audio device"; echo "[  SKIPPED ] Cases.$t (0 ms)" ;;
        SkipsSilently) echo "[  SKIPPED ] Cases.$t (0 ms)" ;;
        # Another thread's line broke into the OK line after the name (gtest writes name and time apart).
        Interleaved) echo "[       OK ] Cases.${t}Unloading 0 Unused Serialized files"; echo " (2 ms)" ;;
        *) ok $t ;;
    esac
done
exit 0
EOF
chmod +x "$work/program"

out=$(bash "$runner" "$work/program" Entry 0 1 "$work/logs" 3 2>&1)
status=$?

expect() { # what text
    if [[ "$out" == *"$2"* ]]; then
        echo "ok   $1"
    else
        echo "FAIL $1: the output lacks \"$2\""
        failures=$((failures + 1))
    fi
}
refuse() { # what text
    if [[ "$out" == *"$2"* ]]; then
        echo "FAIL $1: the output has \"$2\""
        failures=$((failures + 1))
    else
        echo "ok   $1"
    fi
}
expect "a failed test is named with its lines" $'expected 1, got 2\n[  FAILED  ] Cases.Fails (4 ms)\n== failed: Cases.Fails'
expect "a crash is named with its report" $'heap-use-after-free\n== crashed: Cases.Crashes'
expect "a test still running after the limit is stopped" "== timed out: Cases.Hangs (still running after 3 s, stopped)"
expect "a child's crash inside the test that started it fails that test" "== crashed: Cases.CrashAfterChild"
expect "a skip names its reason" "[  SKIPPED ] Cases.SkipsWithReason: not on this machine: no audio device"
expect "a skip without a reason fails" "== skipped without a reason: Cases.SkipsSilently"
expect "every test ran, the ones after the crash and the hang too" "== Entry: 8 passed, 5 failed, 1 skipped"
refuse "a child's test is not one of the entry's" "Child.Case"
refuse "a test whose child ran another test passes" "Cases.ChildOfAnother"
refuse "a test whose child ran it too passes" "Cases.ChildOfItself"
refuse "an OK line broken into after the name passes" "Cases.Interleaved "
if [ "$status" -eq 0 ]; then
    echo "FAIL the entry passed although tests failed"
    failures=$((failures + 1))
fi
for t in Passes AfterCrash AfterHang ChildOfAnother ChildOfItself Interleaved Interleaved2 Last; do
    if ! grep -q " Cases.$t\$" "$work/logs/Entry.times"; then
        echo "FAIL Cases.$t has no time in Entry.times"
        failures=$((failures + 1))
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "--- the runner's output:"
    echo "$out"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
