#!/usr/bin/env bash
# What the program hands to Windows' file functions for paths beyond MAX_PATH. Wine takes long
# plain paths where Windows refuses them (unless long paths are enabled on the machine), so the
# tests that install and unpack there pass under Wine either way. This runs them again with
# Wine's file trace and checks every path that the file functions received: one of 260
# characters or more must be in the extended form "\\?\...".
# Usage: long_path_trace.sh PROGRAM.exe:GTEST_FILTER...
set -euo pipefail
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
status=0
for run in "$@"; do
    program=${run%%:*}
    filter=${run#*:}
    if ! WINEDEBUG=trace+file wine "$program" --gtest_filter="$filter" >/dev/null 2>>"$trace"; then
        echo "long_path_trace: the test failed: $(basename "$program") $filter"
        status=1
    fi
    if ! grep -q "trace:file:CreateFileW" "$trace"; then
        echo "long_path_trace: Wine wrote no file trace for $(basename "$program")"
        status=1
    fi
done
# A path in the trace: L"..." with backslashes doubled and letters beyond ASCII as \NNNN (hex);
# Wine cuts long ones and marks the cut with "..." after the closing quote. Only the program's
# calls count: those between the test's marks (tests/support/FileTraceMark.h).
perl -ne '
    if (/tavrolin-trace-mark\\\\(begin|end)/) { $inside = $1 eq "begin"; $marked++; next }
    next unless $inside && /trace:file:(\w+)/;
    my $function = $1;
    # The Win32 functions that programs call (CreateFileW, MoveFileWithProgressW ...), not the
    # layers below, which show the paths in the system'"'"'s own form.
    next unless $function =~ /^(?!Nt|Rtl)[A-Z]\w*W$/;
    while (/L"((?:[^"\\]|\\.)*)"(\.\.\.)?/g) {
        my ($text, $cut) = ($1, defined $2);
        (my $path = $text) =~ s/\\(\\|[0-9a-f]{4}|.)/length($1) == 4 ? "?" : $1/ge;
        next unless $cut || length($path) >= 260;
        next if index($path, "\\\\?\\") == 0;
        $bad++;
        print "plain long path to $function: ...", substr($path, -90), "\n" if $bad <= 20;
    }
    END {
        if (!$marked) { print "long_path_trace: the tests set no marks in the trace\n"; exit 1 }
        if ($bad) { print "long_path_trace: $bad long paths without the extended form\n"; exit 1 }
        print "long_path_trace: every long path in the extended form\n";
    }' "$trace" || status=1
exit $status
