# Shared by scripts/run and scripts/test: installs the Debian packages that are
# missing, and nothing when all are present, so a second run starts at once.

korvel_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What building and running the program needs (help2man writes korvel-lab's
# manual page during the build).
korvel_run_packages=(cmake g++ make qt6-base-dev libgl-dev fonts-liberation2 help2man)
# What the tests need on top of that (pdftotext and pdfinfo read the
# worksheets back). The clang runtime's package carries
# clang's major version in its name; korvel_clang_runtime_package adds it
# once clang is installed.
korvel_test_packages=(libgtest-dev libgmock-dev libbenchmark-dev
                      desktop-file-utils appstream clang lintian poppler-utils)

# The scripts ask for sudo themselves where they need it. Run with sudo, they
# would leave root-owned build folders that the next run as the user cannot
# write.
korvel_refuse_sudo() {
    if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "${SUDO_USER}" != root ]; then
        echo "Please run scripts/$(basename "$0") as $SUDO_USER, without sudo: it asks for sudo itself" >&2
        echo "to install packages, and a build folder made by root cannot be written by" >&2
        echo "your next run." >&2
        exit 1
    fi
}

# A build folder left behind by a run as root.
korvel_check_writable() {
    local dir="$1"
    if [ -e "$dir" ] && ! [ -w "$dir" ]; then
        echo "$dir is not writable by $(id -un) (an earlier run with sudo made it?)." >&2
        echo "Remove it and run again:  sudo rm -rf '$dir'" >&2
        exit 1
    fi
}

korvel_missing_packages() {
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            echo "$pkg"
        fi
    done
}

korvel_ensure_packages() {
    local missing
    mapfile -t missing < <(korvel_missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    local install=(apt-get install -y -q --no-install-recommends "${missing[@]}")
    local line="${install[*]}"
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update -q
        DEBIAN_FRONTEND=noninteractive "${install[@]}"
        return
    fi
    if ! command -v sudo >/dev/null; then
        echo "These Debian packages are missing and sudo is not installed to install them." >&2
        echo "As root (su -), run:" >&2
        echo "  apt-get update && $line" >&2
        echo "then run scripts/$(basename "$0") again as $(id -un)." >&2
        exit 1
    fi
    if ! sudo -v; then
        echo "sudo refused: $(id -un) may not use sudo here (not in the sudoers file, or a wrong password)." >&2
        echo "Either ask the administrator to add you to the sudo group (as root:" >&2
        echo "  adduser $(id -un) sudo" >&2
        echo "then log out and in again), or install the packages yourself as root:" >&2
        echo "  apt-get update && $line" >&2
        exit 1
    fi
    sudo apt-get update -q
    # sudo starts with a clean environment; env passes the variable through,
    # so debconf never stops to ask on the terminal.
    sudo env DEBIAN_FRONTEND=noninteractive "${install[@]}"
}

# libclang-rt-NN-dev for the clang that Debian installed, whatever its version.
korvel_clang_runtime_package() {
    local version
    version="$(clang -dumpversion 2>/dev/null | cut -d. -f1)"
    if [ -z "$version" ]; then
        echo "clang is installed but does not tell its version (clang -dumpversion)." >&2
        exit 1
    fi
    echo "libclang-rt-$version-dev"
}

# The tests skipped in a CTest run, with the reason each gave, grouped as the
# reasons begin: "needs root: ", "needs a non-root user: ", anything else.
# Reads CTest's full log of the last run (Testing/Temporary/LastTest.log).
korvel_skipped_summary() {
    local log="$1"
    [ -f "$log" ] || return 0
    awk '
        /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); sub(/  # GetParam\(\) = .*$/, "", name); next }
        /: Skipped$/ { waiting = 1; next }
        waiting {
            waiting = 0
            reason = $0
            if (reason ~ /^\[  SKIPPED \]/) reason = "(no reason given)"
            group = "other"
            if (sub(/^needs root: /, "", reason)) group = "root"
            else if (sub(/^needs a non-root user: /, "", reason)) group = "user"
            lines[group] = lines[group] "    " name ": " reason "\n"
            count++
        }
        END {
            if (count == 0) exit
            printf "Skipped tests (%d):\n", count
            if ("root" in lines) printf "  needing root (run the tests as root to cover them):\n%s", lines["root"]
            if ("user" in lines) printf "  needing a non-root user (run the tests as a normal user to cover them):\n%s", lines["user"]
            if ("other" in lines) printf "  for other reasons:\n%s", lines["other"]
        }' "$log"
}

korvel_jobs() {
    nproc 2>/dev/null || echo 2
}
