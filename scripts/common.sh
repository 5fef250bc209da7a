# Shared by scripts/run and scripts/test: installs the Debian packages that are
# missing, and nothing when all are present, so a second run starts at once.

korvel_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What building and running the program needs (help2man writes korvel-lab's
# manual page during the build; Highway carries the survey's SIMD lanes).
# Liberation Sans is the face the trainer's layout is measured in; DejaVu has
# the marks the windows draw (✓, ✗, δ, σ, subscripts), which Liberation lacks.
# Liberation alone satisfies fontconfig, so DejaVu must be asked for by name.
korvel_run_packages=(cmake g++ make qt6-base-dev libgl-dev fonts-liberation2 fonts-dejavu-core help2man libhwy-dev)
# What the tests need on top of that (pdftotext and pdfinfo read the
# worksheets back; Xvfb, xdotool, D-Bus, at-spi2-core and pyatspi read the
# Network window as a screen reader does). libclang-rt-dev is the runtime
# (libFuzzer, the sanitizers) of whichever clang Debian installs as clang.
korvel_test_packages=(libgtest-dev libgmock-dev libbenchmark-dev
                      desktop-file-utils appstream clang clang-format libclang-rt-dev lintian poppler-utils
                      xvfb xauth xdotool dbus at-spi2-core python3-pyatspi)

# The cross build for ARM64 and its emulator; GoogleTest for the target is
# built from the sources Debian's googletest package installs.
korvel_arm64_packages=(g++-aarch64-linux-gnu qemu-user-static googletest)
# The WebAssembly build and the JavaScript runtime its tests run in.
korvel_wasm_packages=(emscripten nodejs googletest)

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
    local line="apt-get update && ${install[*]}"
    local again="then run scripts/$(basename "$0") again as $(id -un)."
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        apt-get update -q
        DEBIAN_FRONTEND=noninteractive "${install[@]}"
        return
    fi
    if ! command -v sudo >/dev/null; then
        echo "These Debian packages are missing and sudo is not installed to install them." >&2
        echo "As root (su -), run:" >&2
        echo "  $line" >&2
        echo "$again" >&2
        exit 1
    fi
    # sudo -n asks for nothing: it succeeds only where no password is needed.
    # Otherwise sudo asks for the password on the terminal, so without one it
    # cannot be used at all, whatever the user's rights.
    if ! sudo -n true 2>/dev/null; then
        if ! { : </dev/tty; } 2>/dev/null; then
            echo "These Debian packages are missing: ${missing[*]}" >&2
            echo "sudo needs a password here, and there is no terminal to ask for it on." >&2
            echo "Run scripts/$(basename "$0") from a terminal, or install the packages as root:" >&2
            echo "  $line" >&2
            echo "$again" >&2
            exit 1
        fi
        if ! sudo -v; then
            echo "sudo refused: $(id -un) may not use sudo here (not in the sudoers file, or a wrong password)." >&2
            echo "Either ask the administrator to add you to the sudo group (as root:" >&2
            echo "  adduser $(id -un) sudo" >&2
            echo "then log out and in again), or install the packages yourself as root:" >&2
            echo "  $line" >&2
            exit 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    sudo apt-get update -q
    # sudo starts with a clean environment; env passes the variable through,
    # so debconf never stops to ask on the terminal.
    sudo env DEBIAN_FRONTEND=noninteractive "${install[@]}"
}

# The tests skipped in a CTest run, with the reason each gave, grouped as the
# reasons begin: "needs root: ", "needs a non-root user: ", anything else.
# Reads CTest's full log of the last run (Testing/Temporary/LastTest.log).
# The way to cover the root group is a run as root. Under plain sudo the
# scripts refuse to run (see korvel_refuse_sudo), because SUDO_USER says a
# user asked; `env -u SUDO_USER` says the run as root is meant. su works only
# where root has a password, which a sudo user's machine usually lacks.
korvel_skipped_summary() {
    local log="$1"
    [ -f "$log" ] || return 0
    local script="$korvel_root/scripts/$(basename "$0")"
    local with_sudo="sudo env -u SUDO_USER '$script'"
    local with_su="su -c '$script'"
    awk -v with_sudo="$with_sudo" -v with_su="$with_su" '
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
            if ("root" in lines) {
                printf "  needing root (to cover them, run the tests as root: with sudo,\n"
                printf "      %s\n", with_sudo
                printf "  or where root has a password,\n"
                printf "      %s\n", with_su
                printf "  then remove the build folders that root made before your next run):\n%s", lines["root"]
            }
            if ("user" in lines) printf "  needing a non-root user (run the tests as a normal user to cover them):\n%s", lines["user"]
            if ("other" in lines) printf "  for other reasons:\n%s", lines["other"]
        }' "$log"
}

korvel_jobs() {
    nproc 2>/dev/null || echo 2
}
