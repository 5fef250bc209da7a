# Shared by scripts/run and scripts/test: installs the Debian packages that are
# missing, and nothing when all are present, so a second run starts at once.

korvel_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What building and running the program needs.
korvel_run_packages=(cmake g++ make qt6-base-dev libgl-dev fonts-liberation2)
# What the tests need on top of that.
korvel_test_packages=(libgtest-dev libgmock-dev libbenchmark-dev
                      desktop-file-utils appstream clang libclang-rt-14-dev)

korvel_ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

korvel_jobs() {
    nproc 2>/dev/null || echo 2
}
