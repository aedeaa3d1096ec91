# Installs the Debian packages kasa needs, only those that are missing. Sourced by run.sh and test.sh.
KASA_PACKAGES=(
    cmake g++ make ninja-build ccache pkg-config sqlite3
    qtbase5-dev libqt5serialport5-dev libqt5websockets5-dev qtmultimedia5-dev zlib1g-dev
    libqt5sql5-sqlite libqt5sql5-mysql qttools5-dev-tools qttools5-dev
    libxlsxwriter-dev libpigpiod-if-dev libqt5svg5 libsqlite3-dev libqt5sql5-psql
)
# What ./test.sh uses (it builds with clang, lld and Ninja); the pictures of the sales screen at the small screen
# sizes need Xvfb, a window manager and the tools that drive and photograph them (scripts/screenshot-sizes.sh).
KASA_TEST_PACKAGES=(clang lld ninja-build python3 mariadb-server mariadb-client socat clang-format unzip openssl curl poppler-utils
    postgresql xvfb xdotool openbox x11-utils imagemagick)

kasa_install() {
    local missing=()
    local p installed
    # One query for all of them: a query per package costs a second or more on every start.
    # dpkg-query fails when it has never heard of a package: what it printed still counts.
    installed=" $({ dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null || true; } |
        awk '$NF == "installed" && $(NF-1) == "ok" { sub(/:.*/, "", $1); print $1 }' | tr '\n' ' ')"
    for p in "$@"; do
        [[ "$installed" == *" $p "* ]] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
