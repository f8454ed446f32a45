# Shared by scripts/run and scripts/test: installs the Debian packages the project needs and builds.
# Sourced, not run.

BQ_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Everything the program, its tests, its benchmarks and its package need, from Debian 12's archive.
BQ_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev libxcb1-dev libx11-dev
    libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
    chromium firefox-esr xvfb xauth openbox trayer xdotool x11-utils dbus-daemon libglib2.0-bin
    clang-14 libclang-rt-14-dev clang-format
    qt6-svg-dev desktop-file-utils appstream man-db file dpkg-dev lintian
)

bq_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "error: installing packages needs root; install sudo or run as root" >&2
        return 1
    fi
}

bq_install_packages() {
    local missing=()
    local p
    for p in "${BQ_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    bq_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    bq_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Builds into build/ (or $BQ_BUILD_DIR).
bq_build() {
    bq_build_in "${BQ_BUILD_DIR:-$BQ_ROOT/build}" all -DBQ_WERROR=${BQ_WERROR:-OFF}
}

# Fails, naming the files, when clang-format would change a tracked C++ file.
bq_check_format() {
    local -a files
    mapfile -t files < <(git -C "$BQ_ROOT" ls-files '*.cpp' '*.h')
    local -a unformatted=()
    local f
    for f in "${files[@]}"; do
        clang-format --dry-run --Werror "$BQ_ROOT/$f" >/dev/null 2>&1 || unformatted+=("$f")
    done
    if [ ${#unformatted[@]} -gt 0 ]; then
        echo "error: these files are not formatted as .clang-format says (run clang-format -i on them):" >&2
        printf '  %s\n' "${unformatted[@]}" >&2
        return 1
    fi
}

# bq_build_in DIR TARGET [CMAKE OPTIONS...]: configures DIR with the options and builds TARGET there.
bq_build_in() {
    local dir=$1 target=$2
    shift 2
    cmake -S "$BQ_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=${BQ_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
    cmake --build "$dir" --parallel --target "$target"
}
