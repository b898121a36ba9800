#!/bin/sh
# make-tree.sh ROOT FILES FOLDERS: builds a tree of FILES small files spread over FOLDERS
# folders (about 20 per folder, five levels deep) under ROOT, for the folder-size and listing
# benchmarks. "make-tree.sh ROOT flat N" builds one folder of N files instead.
set -eu
root=$1
mkdir -p "$root"
if [ "$2" = flat ]; then
    cd "$root"
    python3 - "$3" <<'PY'
import os, sys
n = int(sys.argv[1])
for i in range(n):
    with open("file%06d.txt" % i, "wb") as f:
        f.write(b"x" * (i % 4096))
PY
    exit 0
fi
files=$2
folders=$3
python3 - "$root" "$files" "$folders" <<'PY'
import os, sys
root, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
dirs = [root]
made = 0
# Breadth-first: each folder gets up to 20 subfolders until enough folders exist.
i = 0
while made < folders:
    parent = dirs[i]; i += 1
    for k in range(20):
        if made >= folders:
            break
        d = os.path.join(parent, "d%02d" % k)
        os.mkdir(d)
        dirs.append(d)
        made += 1
for n in range(files):
    d = dirs[1 + n % folders]
    with open(os.path.join(d, "f%07d.dat" % n), "wb") as f:
        f.write(b"y" * ((n * 7919) % 20000))
PY
