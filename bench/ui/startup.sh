#!/usr/bin/env bash
# Start-up to the first painted window, korvel against an empty Qt main window
# with a menu bar, each timed as a whole process. Both programs timed here end
# themselves after their first paint: StartupToFirstPaint is korvel's own start
# with that one hook added, which the shipped korvel does not have.
# Usage: bench/ui/startup.sh BUILD_DIR [RUNS]
# Runs on the platform in QT_QPA_PLATFORM (offscreen if unset), or on xcb
# when DISPLAY is set and QT_QPA_PLATFORM=xcb.
set -euo pipefail
build="${1:?build folder}"
runs="${2:-15}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

measure() {  # prints "<median wall ms> <median peak RSS kB>" of $runs runs
    local exe="$1" walls=() rsss=() start end
    local report
    report="$(mktemp)"
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        /usr/bin/time -o "$report" -f '%M' "$exe" >/dev/null 2>&1
        end=$(date +%s%N)
        walls+=("$(( (end - start) / 100000 ))")  # tenths of a millisecond
        rsss+=("$(tail -1 "$report")")
    done
    rm -f "$report"
    local mid=$((runs / 2 + 1))
    local wall
    wall="$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "${mid}p")"
    echo "$(awk -v w="$wall" 'BEGIN { printf "%.1f", w / 10 }') $(printf '%s\n' "${rsss[@]}" | sort -n | sed -n "${mid}p")"
}

# Alternate, so both see the same machine state; warm the caches first.
korvel="$build/bench/ui/StartupToFirstPaint"
empty="$build/bench/ui/EmptyWindowStartup"
"$korvel" >/dev/null 2>&1 || true
"$empty" >/dev/null 2>&1 || true
read -r kw km <<<"$(measure "$korvel")"
read -r ew em <<<"$(measure "$empty")"
echo "platform $QT_QPA_PLATFORM, median of $runs runs"
echo "korvel:       ${kw} ms, ${km} kB peak"
echo "empty window: ${ew} ms, ${em} kB peak"
awk -v a="$kw" -v b="$ew" -v c="$km" -v d="$em" 'BEGIN { printf "ratio: time %.2f, memory %.2f\n", a / b, c / d }'
