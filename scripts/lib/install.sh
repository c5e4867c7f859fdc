# Sourced by scripts/test, scripts/demo and scripts/bench: the Debian packages the project needs
# and how they are installed, and the Wine prefix that the Windows programs run in. Defines
# functions only.
#
#   install_missing PACKAGE...   installs those of the packages that are missing (as root on
#                                Debian; otherwise it names them and goes on)
#   install_for_presets PRESET... [-- PACKAGE...]
#                                installs what is missing for building and testing the presets,
#                                and the packages after --, in one go
#   prepare_wine                 makes the Wine prefix once, before the first Windows program
#
# The package groups: native_packages (the Linux builds and their tests), windows_packages (the
# 32-bit Windows build, GoogleTest's sources for it, and Wine to run it), fuzz_packages (clang and
# libFuzzer), bench_packages (Google Benchmark, with the native ones).

native_packages=(cmake make g++ libgtest-dev)
# wine32:i386 runs the 32-bit programs.
windows_packages=(g++-mingw-w64-i686 googletest wine wine32:i386)
fuzz_packages=(cmake make clang libclang-rt-14-dev)
bench_packages=(libbenchmark-dev)

install_missing() {
    command -v dpkg-query >/dev/null || return 0
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0

    if [ "$(id -u)" -ne 0 ] || [ ! -f /etc/debian_version ]; then
        echo "missing packages: ${missing[*]} (run as root to install them)" >&2
        return 0
    fi
    echo "== installing ${missing[*]}"
    if [[ " ${missing[*]} " == *":i386 "* ]] &&
        ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q "${missing[@]}"
}

install_for_presets() {
    local packages=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        case $1 in
            native | asan | tsan) packages+=("${native_packages[@]}") ;;
            # The Windows build's end-to-end tests run in the native build's harness.
            mingw32) packages+=("${native_packages[@]}" "${windows_packages[@]}") ;;
            fuzz) packages+=("${fuzz_packages[@]}") ;;
            bench) packages+=("${native_packages[@]}" "${bench_packages[@]}") ;;
            *) echo "install_for_presets: unknown preset '$1'" >&2; return 2 ;;
        esac
        shift
    done
    [ $# -eq 0 ] || shift
    install_missing "${packages[@]}" "$@"
}

# Wine makes its prefix on first use, which takes long enough to time tests out; make it once here.
prepare_wine() {
    local prefix=${WINEPREFIX:-$HOME/.wine}
    if [ ! -f "$prefix/system.reg" ]; then
        echo "== making the Wine prefix $prefix"
        WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot --init
    fi
}
