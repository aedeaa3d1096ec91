# A private MariaDB server for the tests, in a folder of its own, on a local socket only.
# Sourced by test.sh: kasa_mariadb_start DIR exports MYSQL_UNIX_PORT; kasa_mariadb_stop ends it.
KASA_MARIADB_PID=""
KASA_MARIADB_DIR=""

kasa_mariadb_start() {
    KASA_MARIADB_DIR=$1
    rm -rf "$KASA_MARIADB_DIR"
    mkdir -p "$KASA_MARIADB_DIR"
    mariadb-install-db --no-defaults --datadir="$KASA_MARIADB_DIR/data" --user=root \
        --auth-root-authentication-method=normal >"$KASA_MARIADB_DIR/install.log" 2>&1 || {
        cat "$KASA_MARIADB_DIR/install.log"; return 1; }
    # Its temporary tables in its own folder: a shared /tmp is cleaned by others while the server runs.
    mkdir -p "$KASA_MARIADB_DIR/tmp"
    mariadbd --no-defaults --datadir="$KASA_MARIADB_DIR/data" --socket="$KASA_MARIADB_DIR/mysqld.sock" \
        --tmpdir="$KASA_MARIADB_DIR/tmp" --skip-networking --user=root --log-error="$KASA_MARIADB_DIR/error.log" \
        --pid-file="$KASA_MARIADB_DIR/mysqld.pid" &
    KASA_MARIADB_PID=$!
    local i
    for i in $(seq 1 100); do
        if mariadb --no-defaults -S "$KASA_MARIADB_DIR/mysqld.sock" -uroot -e 'select 1' >/dev/null 2>&1; then
            export MYSQL_UNIX_PORT="$KASA_MARIADB_DIR/mysqld.sock"
            export KASA_TEST_MYSQL=1
            return 0
        fi
        sleep 0.2
    done
    echo "MariaDB did not start:"; cat "$KASA_MARIADB_DIR/error.log"
    return 1
}

kasa_mariadb_stop() {
    [ -n "$KASA_MARIADB_PID" ] || return 0
    kill "$KASA_MARIADB_PID" 2>/dev/null
    wait "$KASA_MARIADB_PID" 2>/dev/null
    KASA_MARIADB_PID=""
    [ -n "$KASA_MARIADB_DIR" ] && rm -rf "$KASA_MARIADB_DIR"
}
