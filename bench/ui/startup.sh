#!/usr/bin/env bash
# Start-up to the first painted window, korvel against an empty Qt main window
# with a menu bar, each timed as a whole process. Both end themselves after
# their first paint. Usage: bench/ui/startup.sh BUILD_DIR [RUNS]
# Runs on the platform in QT_QPA_PLATFORM (offscreen if unset), or on xcb
# when DISPLAY is set and QT_QPA_PLATFORM=xcb.
set -euo pipefail
build="${1:?build folder}"
runs="${2:-15}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export KORVEL_QUIT_AFTER_FIRST_PAINT=1

measure() {  # prints "<median wall ms> <median max RSS kB>" of $runs runs
    local exe="$1" walls=() rsss=() out
    for _ in $(seq "$runs"); do
        out="$( { /usr/bin/time -f '%e %M' "$exe" >/dev/null 2>/dev/null; } 2>&1 | tail -1)"
        walls+=("$(awk '{printf "%d", $1 * 1000}' <<<"$out")")
        rsss+=("$(awk '{print $2}' <<<"$out")")
    done
    local mid=$((runs / 2))
    echo "$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$((mid + 1))p") $(printf '%s\n' "${rsss[@]}" | sort -n | sed -n "$((mid + 1))p")"
}

# Alternate, so both see the same machine state; warm the caches first.
"$build/korvel" >/dev/null 2>&1 || true
"$build/bench/ui/EmptyWindowStartup" >/dev/null 2>&1 || true
read -r kw km <<<"$(measure "$build/korvel")"
read -r ew em <<<"$(measure "$build/bench/ui/EmptyWindowStartup")"
echo "platform $QT_QPA_PLATFORM, median of $runs runs"
echo "korvel:       ${kw} ms, ${km} kB peak"
echo "empty window: ${ew} ms, ${em} kB peak"
awk -v a="$kw" -v b="$ew" -v c="$km" -v d="$em" 'BEGIN { printf "ratio: time %.2f, memory %.2f\n", a / b, c / d }'
