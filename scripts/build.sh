# Build steps shared by run.sh, test.sh and fuzz/run.sh. Sourced.

# cmake's configure step, quiet; its whole output is shown when it fails.
kasa_configure() {
    local log
    if ! log=$(cmake "$@" 2>&1); then
        printf '%s\n' "$log" >&2
        return 1
    fi
}

# kasa_fresh_build <dir> <generator> <compiler>: removes a build folder configured with another generator
# or compiler, which cmake cannot switch in place.
kasa_fresh_build() {
    local cache=$1/CMakeCache.txt
    [ -f "$cache" ] || return 0
    if ! grep -qx "CMAKE_GENERATOR:INTERNAL=$2" "$cache" ||
        ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$3\$" "$cache"; then
        echo "Removing $1: it was configured with another generator or compiler"
        rm -rf "$1"
    fi
}

# Checks the C++ files changed by the last commit or since (staged, unstaged or new) against .clang-format.
# Outside a git checkout, or with git refusing the checkout, nothing is checked.
kasa_check_format() {
    git rev-parse -q --verify HEAD >/dev/null 2>&1 || return 0
    local base=HEAD
    git rev-parse -q --verify HEAD~1 >/dev/null 2>&1 && base=HEAD~1
    local files=()
    mapfile -t files < <({
        git diff --relative --name-only --diff-filter=d "$base" --
        git ls-files --others --exclude-standard
    } | grep -E '\.(cpp|h)$' | sort -u)
    [ ${#files[@]} -gt 0 ] || return 0
    if ! clang-format --dry-run -Werror "${files[@]}"; then
        echo "Not formatted as .clang-format says; fix with: clang-format -i ${files[*]}" >&2
        return 1
    fi
}

# kasa_program_tree <dir>: the Release tree of the program that run.sh and the run scripts build, with Ninja,
# which returns at once when nothing is to rebuild (make reruns every target's moc step). A tree made with make
# is made again once; a configured tree is not configured again (the build reruns cmake when it must).
kasa_program_tree() {
    kasa_fresh_build "$1" Ninja c++
    [ -f "$1/CMakeCache.txt" ] ||
        kasa_configure -S . -B "$1" -G Ninja -DCMAKE_CXX_COMPILER=c++ -DCMAKE_BUILD_TYPE=Release -DKASA_TESTS=OFF
}

# kasa_fuzz_build <dir> <name>...: builds fuzz/fuzz_<name>.cpp for each name as a libFuzzer program in <dir>, as
# fuzz/run.sh runs them: clang with the fuzzer's coverage, AddressSanitizer and UndefinedBehaviorSanitizer in every
# file, and the folder libraries static, since clang links the sanitizer and fuzzer runtimes only into programs
# (shared libraries linked with --no-undefined would miss them).
kasa_fuzz_build() {
    local build=$1
    shift
    local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    kasa_fresh_build "$build" Ninja clang++
    kasa_configure -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DKASA_TESTS=ON -DKASA_SHARED=OFF -DKASA_SANITIZE=OFF -DKASA_FUZZ=ON -DCMAKE_CXX_FLAGS="$flags"
    cmake --build "$build" -j"${KASA_JOBS:-$(nproc)}" --target "${@/#/fuzz_}"
}

# kasa_shop_database <file>: builds the shop's SQLite database in one transaction: the schema, the point-of-sale
# scenario and a sample catalogue. The scenario asks the password of its first user, morvant, who administers the
# installation: here it is KASA_ADMIN_PASSWORD (default vellido), stored only as its digest, in a file readable by
# this account only. A build that fails leaves no file behind.
kasa_shop_database() {
    local password=${KASA_ADMIN_PASSWORD:-vellido} digest rows
    digest=$(printf %s "$password" | md5sum | cut -c1-32)
    rows=$(cat resources/sql/pos-sqlite.sql)
    rows=${rows//"md5('{{*Lozinka korisnika morvant}}')"/"'$digest'"}
    if ! { echo 'BEGIN;'; cat resources/sql/QSQLITE.sql; printf '%s\n' "$rows"; cat resources/sql/pos-sqlite-items.sql
        echo 'COMMIT;'; } | (umask 077 && sqlite3 -bail "$1"); then
        rm -f "$1" "$1-wal" "$1-shm"
        return 1
    fi
}
