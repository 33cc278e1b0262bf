#!/bin/sh
# The nightly backup of this board directory, run by the board's backup event (see "Events" in
# vlmrcnfg.sys). While an event's program runs, the board has written its table file and closed its
# data files, so the copy is whole: unpacked into an empty directory it is a board that starts as it
# stands. Copies go to backups/ (or BACKUP_DIR); the newest KEEP of them are kept.
set -eu
umask 077
dir=${BACKUP_DIR:-backups}
keep=${KEEP:-7}
mkdir -p "$dir"
name="$dir/board-$(date +%Y%m%d-%H%M%S).tar.gz"
tar --exclude="./$dir" --exclude=./vlmrrun.lck -czf "$name.part" .
mv "$name.part" "$name"
ls -1t "$dir"/board-*.tar.gz | tail -n +"$((keep + 1))" | xargs -r rm -f --
