#!/bin/sh
# Runs a test program whole, as one process. With PW_WHOLE_TMPDIR set (scripts/test.sh sets it to a
# folder in memory), its temporary folders go there: the whole runs are there for what one test
# leaves to the next, not for the disk, which each test's own run covers, and their synced saves
# then do not wait on the disk beside the single tests' own.
if [ -n "${PW_WHOLE_TMPDIR:-}" ]; then
  TMPDIR=$PW_WHOLE_TMPDIR
  export TMPDIR
fi
exec "$@"
