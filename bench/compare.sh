#!/usr/bin/env bash
# compare.sh [--quick] [--rows=LIST]: times rvbench's engines side by side with the reference
# tools, whole processes, in alternating runs (ours, reference, ours, ...), and prints one
# Markdown table of medians, ratios and goals (also written to $COMPARE_DIR/compare.md).
#
#   COMPARE_DIR   where fixtures, loop images and logs go (default /tmp/rv-compare); reused
#                 when already there. Anything outside /tmp must be a folder this script made.
#   COMPARE_RUNS  runs of each tool per row (default 5; --quick: 3)
#   COMPARE_ROWS  comma-separated rows (default all): foldersize, foldersize-cold, listing,
#                 search, shred-zero, shred-random, wipe, searchgui, startup
#   BUILD         the build folder (default: build, as make uses)
#
# Rows that need root (cold cache, loop devices) are skipped with a message otherwise. Every
# destructive command (mkfs, losetup, dd, shred, rm) acts only inside COMPARE_DIR; loop devices
# are detached and mounts unmounted on every exit.
set -eu -o pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
runs=${COMPARE_RUNS:-5}
rows=${COMPARE_ROWS:-all}
for arg in "$@"; do
    case "$arg" in
        --quick) runs=${COMPARE_RUNS:-3} ;;
        --rows=*) rows=${arg#--rows=} ;;
        -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
        *) echo "compare.sh: unknown argument $arg" >&2; exit 2 ;;
    esac
done
case "$runs" in ''|*[!0-9]*|0) echo "compare.sh: COMPARE_RUNS must be a positive number" >&2; exit 2 ;; esac

# --- The sandbox ---------------------------------------------------------------------------
marker=.rv-compare-sandbox
dir=$(realpath -m -- "${COMPARE_DIR:-/tmp/rv-compare}")
case "$dir" in
    /|/tmp|/tmp/) echo "compare.sh: refusing $dir as COMPARE_DIR" >&2; exit 1 ;;
esac
# A folder that exists without the marker is taken only when it is an empty one under /tmp.
if [ -e "$dir" ] && [ ! -f "$dir/$marker" ]; then
    case "$dir" in
        /tmp/*) [ -d "$dir" ] && [ -z "$(ls -A "$dir")" ] ;;
        *) false ;;
    esac || { echo "compare.sh: $dir exists and was not made by this script; refusing it" >&2; exit 1; }
fi
mkdir -p "$dir"
touch "$dir/$marker"

# Stops the script unless $1 lies strictly inside the sandbox.
inside() {
    case "$1" in
        "$dir"/?*) ;;
        *) echo "compare.sh: $1 is outside $dir; stopping" >&2; exit 1 ;;
    esac
}

log=$dir/compare.log
: >"$log"
loops=()
mounts=()
cleanup() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
    done
    for l in "${loops[@]}"; do
        losetup -d "$l" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

is_root() { [ "$(id -u)" = 0 ]; }
wanted() { [ "$rows" = all ] || [[ ",$rows," == *",$1,"* ]]; }
say() { echo "compare: $*" >&2; }

# --- Building --------------------------------------------------------------------------------
build=${BUILD:-build}
case "$build" in /*) ;; *) build=$repo/$build ;; esac
export CCACHE_BASEDIR=$repo CCACHE_NOHASHDIR=1
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -G Ninja >/dev/null
fi
say "building rvbench in $build"
cmake --build "$build" --target rvbench -j "$(nproc)" >>"$log"
rvbench=$build/bench/rvbench
export QT_QPA_PLATFORM=offscreen

if ! command -v fdfind >/dev/null && wanted search; then
    if is_root; then
        say "installing fd-find"
        DEBIAN_FRONTEND=noninteractive apt-get install -y fd-find >>"$log" 2>&1 || say "could not install fd-find"
    else
        say "fd-find is missing (apt-get install fd-find, as root)"
    fi
fi

# --- Measuring -------------------------------------------------------------------------------
# Wall seconds of one command, its output thrown away.
seconds_of() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>>"$log" || say "failed ($?): $*"
    local end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

median() {
    tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "nan"; exit }
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# ratio A B: A / B with three decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f\n", a / b; else print "nan" }'; }
# meets VALUE OP GOAL (OP: le, lt, ge): "met" or "not met".
meets() {
    awk -v v="$1" -v op="$2" -v g="$3" 'BEGIN {
        if (v == "nan" || v == "") { print "not met"; exit }
        ok = (op == "le") ? v <= g : (op == "lt") ? v < g : v >= g
        print ok ? "met" : "not met" }'
}
# The value of KEY in an "engine=... key=value ..." line.
field() { tr ' ' '\n' <<<"$2" | sed -n "s/^$1=//p" | head -n 1; }

has_subcommand() {
    local usage
    usage=$("$rvbench" 2>&1 || true)
    grep -q "^commands:.* $1\( \|\$\)" <<<"$usage"
}

table=()
row() { table+=("| $1 | $2 | $3 | $4 | $5 | $6 |"); }
skip_row() { table+=("| $1 | $2 | | | | skipped |"); say "$1: $2"; }

drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }

# side_by_side NAME PREPARE -- OURS... -- REFERENCE...: N alternating runs; sets our_median
# and ref_median. PREPARE (a function name or ":") runs before every single run.
side_by_side() {
    local name=$1 prepare=$2
    shift 3
    local ours=() ref=()
    while [ "$1" != -- ]; do ours+=("$1"); shift; done
    shift
    ref=("$@")
    local a=() b=() i
    for ((i = 0; i < runs; i++)); do
        "$prepare"; a+=("$(seconds_of "${ours[@]}")")
        "$prepare"; b+=("$(seconds_of "${ref[@]}")")
    done
    our_median=$(echo "${a[*]}" | median)
    ref_median=$(echo "${b[*]}" | median)
    echo "$name: ours ${a[*]} | reference ${b[*]}" >>"$log"
    say "$name: ours $our_median s, reference $ref_median s"
}

# --- Fixtures --------------------------------------------------------------------------------
# fixture NAME ARGS...: bench/make-tree.sh into $dir/NAME once; a finished tree is reused.
fixture() {
    local name=$1
    shift
    local path=$dir/$name
    if [ ! -f "$dir/$name.done" ]; then
        inside "$path"
        rm -rf -- "$path"
        say "making $name ($*)"
        sh "$here/make-tree.sh" "$path" "$@"
        touch "$dir/$name.done"
    fi
    echo "$path"
}

warm=:
cold() { drop_caches; }

# --- Rows ------------------------------------------------------------------------------------
row_foldersize() {
    local tree
    tree=$(fixture tree300k 300000 20000)
    "$rvbench" foldersize "$tree" >/dev/null 2>>"$log"; du -sb "$tree" >/dev/null   # warm the caches
    side_by_side foldersize "$warm" -- "$rvbench" foldersize "$tree" -- du -sb "$tree"
    local r; r=$(ratio "$our_median" "$ref_median")
    row "folder size, 300,000 files / 20,000 folders, warm" "$our_median s" "du -sb $ref_median s" "$r ×" "≤ 0.45 ×" "$(meets "$r" le 0.45)"
}

row_foldersize_cold() {
    if ! is_root; then skip_row "folder size, cold cache" "needs root to drop the caches"; return; fi
    local tree
    tree=$(fixture tree300k 300000 20000)
    side_by_side foldersize-cold cold -- "$rvbench" foldersize "$tree" -- du -sb "$tree"
    local r; r=$(ratio "$our_median" "$ref_median")
    row "folder size, same tree, cold cache" "$our_median s" "du -sb $ref_median s" "$r ×" "≤ 0.5 ×" "$(meets "$r" le 0.5)"
}

# Ten masks, as the search window takes them and as find and fd spell them.
masks='*.txt; *.bak; f00012*; *77.dat; d1?; readme; *.tmp; f0?0?0?1.dat; *123*; ~*'
find_masks=('*.txt' '*.bak' 'f00012*' '*77.dat' 'd1?' '*readme*' '*.tmp' 'f0?0?0?1.dat' '*123*' '~*')
fd_glob='{*.txt,*.bak,f00012*,*77.dat,d1?,*readme*,*.tmp,f0?0?0?1.dat,*123*,~*}'

find_by_masks() {
    local args=() m
    for m in "${find_masks[@]}"; do
        [ ${#args[@]} -gt 0 ] && args+=(-o)
        args+=(-iname "$m")
    done
    find "$1" -mindepth 1 \( "${args[@]}" \) -print
}

row_search() {
    local tree
    tree=$(fixture tree300k 300000 20000)
    if ! command -v fdfind >/dev/null; then skip_row "search, ten masks" "fdfind is missing"; return; fi
    # The same paths as find: folders are listed with a final "/" by us, without by find.
    RVBENCH_LIST=1 "$rvbench" search "$tree" "$masks" 2>>"$log" | tail -n +2 | sed 's:/$::' | LC_ALL=C sort >"$dir/search.ours"
    find_by_masks "$tree" | LC_ALL=C sort >"$dir/search.find"
    local same="same paths as find ($(wc -l <"$dir/search.find"))"
    if ! cmp -s "$dir/search.ours" "$dir/search.find"; then
        same="paths differ from find (diff $dir/search.ours $dir/search.find)"
    fi
    fdfind -u -i -g "$fd_glob" "$tree" >/dev/null 2>>"$log"
    side_by_side search "$warm" -- "$rvbench" search "$tree" "$masks" -- fdfind -u -i -g "$fd_glob" "$tree"
    local r verdict; r=$(ratio "$our_median" "$ref_median")
    verdict=$(meets "$r" le 0.2)
    [[ "$same" == same* ]] || verdict="not met"
    row "search, ten masks, same tree" "$our_median s, $same" "fdfind -u -i $ref_median s" "$r ×" "≤ 0.2 ×, same paths as find" "$verdict"
}

row_listing() {
    if ! has_subcommand listing; then skip_row "listing 100,000 files" "rvbench has no listing"; return; fi
    local flat
    flat=$(fixture flat100k flat 100000)
    local line first rss
    line=$("$rvbench" listing "$flat" 2>>"$log" | tail -n 1)
    ls -l "$flat" >/dev/null
    side_by_side listing "$warm" -- "$rvbench" listing "$flat" -- ls -l "$flat"
    local r; r=$(ratio "$our_median" "$ref_median")
    first=$(field first_rows_seconds "$line")
    rss=$(field max_rss_mb "$line")
    if [ -n "$first" ]; then
        row "listing 100,000 files: first rows" "$first s" "" "" "< 0.1 s" "$(meets "$first" lt 0.1)"
    else
        skip_row "listing 100,000 files: first rows" "rvbench listing prints no first_rows_seconds"
    fi
    row "listing 100,000 files: whole process" "$our_median s" "ls -l $ref_median s" "$r ×" "≤ 0.35 ×" "$(meets "$r" le 0.35)"
    if [ -n "$rss" ]; then
        row "listing 100,000 files: peak resident" "$rss MB" "" "" "< 150 MB" "$(meets "$rss" lt 150)"
    else
        skip_row "listing 100,000 files: peak resident" "rvbench listing prints no max_rss_mb"
    fi
}

# A loop volume of SIZE_MB in $dir: image NAME.img, mounted at NAME.mnt; sets vol_mount.
# DIRECT (yes/no) opens the loop device with direct I/O.
loop_volume() {
    local name=$1 size_mb=$2 direct=$3
    local img=$dir/$name.img mnt=$dir/$name.mnt dev
    inside "$img"
    inside "$mnt"
    if mountpoint -q "$mnt"; then umount "$mnt"; fi
    rm -f -- "$img"
    truncate -s "${size_mb}M" "$img"
    dev=$(losetup --direct-io="$( [ "$direct" = yes ] && echo on || echo off)" -f --show "$img")
    loops+=("$dev")
    mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$dev"
    mkdir -p "$mnt"
    mount "$dev" "$mnt"
    mounts+=("$mnt")
    vol_mount=$mnt
}

# Whether the shred subcommand can keep a file and choose its method (see bench_shred.cpp).
shred_file=
shred_volume() {
    [ -n "$shred_file" ] && return 0
    loop_volume shred 1200 yes
    shred_file=$vol_mount/file
    inside "$shred_file"
    dd if=/dev/zero of="$shred_file" bs=1M count=1024 status=none
    sync
}

with_sync() { "$@"; sync; }

row_shred_zero() {
    if ! is_root; then skip_row "overwrite pass, 1 GiB, direct I/O loop" "needs root for the loop device"; return; fi
    if ! has_subcommand shred; then skip_row "overwrite pass, 1 GiB" "rvbench has no shred"; return; fi
    shred_volume
    side_by_side shred-zero "$warm" -- with_sync "$rvbench" shred --keep "$shred_file" 0 \
        -- with_sync dd if=/dev/zero of="$shred_file" bs=1M count=1024 oflag=direct conv=notrunc status=none
    local r; r=$(ratio "$ref_median" "$our_median")   # throughput: the same bytes in less time
    row "one overwrite pass, 1 GiB on ext4, loop with direct I/O" "$our_median s" "dd oflag=direct $ref_median s" "$r × dd's throughput" "≥ 1.0 ×" "$(meets "$r" ge 1.0)"
}

row_shred_random() {
    if ! is_root; then skip_row "pseudorandom pass, 1 GiB" "needs root for the loop device"; return; fi
    if ! has_subcommand shred; then skip_row "pseudorandom pass, 1 GiB" "rvbench has no shred"; return; fi
    shred_volume
    side_by_side shred-random "$warm" -- with_sync "$rvbench" shred --keep "$shred_file" 1 \
        -- with_sync shred -n 1 "$shred_file"
    local r; r=$(ratio "$ref_median" "$our_median")
    row "one pseudorandom pass, same file" "$our_median s" "shred -n 1 $ref_median s" "$r × shred's throughput" "≥ 3 ×" "$(meets "$r" ge 3)"
}

# dd fills the volume as the unprivileged user 65534, so the root reserve stays out of its fill
# (ours, run as root, fills the reserve too); the filler's removal is not counted for dd.
dd_fill() {
    local fill=$1/dd/fill
    inside "$fill"
    setpriv --reuid=65534 --regid=65534 --clear-groups dd if=/dev/zero of="$fill" bs=1M status=none 2>/dev/null || true
    sync
}
remove_dd_fill() {
    [ -n "${wipe_mount:-}" ] || return 0
    inside "$wipe_mount/dd/fill"
    rm -f -- "$wipe_mount/dd/fill"
    sync
}

row_wipe() {
    if ! is_root; then skip_row "free-space wipe, 1 GiB volume" "needs root for the loop device"; return; fi
    if ! has_subcommand wipe; then skip_row "free-space wipe, 1 GiB volume" "rvbench has no wipe"; return; fi
    loop_volume wipe 1024 no
    wipe_mount=$vol_mount
    mkdir -p "$wipe_mount/dd"
    chown 65534:65534 "$wipe_mount/dd"
    side_by_side wipe remove_dd_fill -- "$rvbench" wipe "$wipe_mount" -- dd_fill "$wipe_mount"
    remove_dd_fill
    local r; r=$(ratio "$our_median" "$ref_median")
    row "free-space wipe, 1 GiB ext4 volume, reserve included" "$our_median s" "dd fill without the reserve $ref_median s" "$r ×" "≤ 3 ×" "$(meets "$r" le 3)"
}

row_searchgui() {
    if ! has_subcommand searchgui; then skip_row "search with 1,000,000 results" "rvbench has no searchgui"; return; fi
    local tree i line stalls=() rsss=() results=
    tree=$(fixture tree1m 1000000 50000)
    for ((i = 0; i < runs; i++)); do
        line=$("$rvbench" searchgui "$tree" '*' 2>>"$log" | tail -n 1)
        echo "searchgui: $line" >>"$log"
        results=$(field results "$line")
        stalls+=("$(field longest_gui_stall_ms "$line")")
        rsss+=("$(field max_rss_mb "$line")")
    done
    local stall rss
    stall=$(echo "${stalls[*]}" | median)
    rss=$(echo "${rsss[*]}" | median)
    row "search with ${results:-?} results: longest stall" "$stall ms" "" "" "< 100 ms" "$(meets "$stall" lt 100)"
    row "search with ${results:-?} results: peak resident" "$rss MB" "" "" "< 500 MB" "$(meets "$rss" lt 500)"
}

# GUI pieces a subcommand must not load: platform plugins, fonts, font configuration.
gui_pieces_of() {
    strace -f -qq -e trace=openat,open -e signal=none "$@" 2>&1 >/dev/null \
        | grep -v ENOENT | grep -E 'platforms/|fontconfig|/fonts/|\.ttf"|\.otf"|\.pcf' || true
}

row_startup() {
    if ! has_subcommand startup; then
        skip_row "start to first painted window, warm" "rvbench has no startup"
    else
        local i firsts=() line
        "$rvbench" startup >/dev/null 2>>"$log" || true
        for ((i = 0; i < runs; i++)); do
            line=$("$rvbench" startup 2>>"$log" | tail -n 1)
            firsts+=("$(field first_paint_seconds "$line")")
        done
        local first; first=$(echo "${firsts[*]}" | median)
        row "start to first painted window, warm" "$first s" "" "" "< 0.5 s" "$(meets "$first" lt 0.5)"
    fi
    if command -v strace >/dev/null; then
        local tree pieces
        tree=$(fixture tree300k 300000 20000)
        pieces=$(gui_pieces_of "$rvbench" foldersize "$tree/d00")
        if [ -z "$pieces" ]; then
            row "rvbench subcommands load no GUI pieces" "none opened (foldersize)" "" "" "none" "met"
        else
            echo "GUI pieces opened: $pieces" >>"$log"
            row "rvbench subcommands load no GUI pieces" "$(wc -l <<<"$pieces") opened (see compare.log)" "" "" "none" "not met"
        fi
    else
        skip_row "rvbench subcommands load no GUI pieces" "strace is missing"
    fi
}

all_rows=(foldersize foldersize-cold listing search shred-zero shred-random wipe searchgui startup)
for r in "${all_rows[@]}"; do
    wanted "$r" && "row_${r//-/_}"
done
if [ "$rows" != all ]; then
    for r in ${rows//,/ }; do
        [[ " ${all_rows[*]} " == *" $r "* ]] || say "no row named $r (rows: ${all_rows[*]})"
    done
fi

load=$(cut -d ' ' -f 1 /proc/loadavg)
{
    echo "Side by side, whole processes, medians of $runs alternating runs ($(date -u '+%Y-%m-%d %H:%M UTC'), load $load on $(nproc) cores$(awk -v l="$load" -v n="$(nproc)" 'BEGIN { if (l > n) print ": machine loaded" }'))."
    echo
    echo "| work | ours | reference | ratio | goal | result |"
    echo "|---|---|---|---|---|---|"
    printf '%s\n' "${table[@]}"
} | tee "$dir/compare.md"
