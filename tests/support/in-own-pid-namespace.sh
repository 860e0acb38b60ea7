#!/usr/bin/env bash
# Runs a command in a process-id namespace of its own, with that namespace's /proc, so that root
# can choose the next process id without the rest of the machine taking it first. A shell stays
# the namespace's first process and reaps what is left to it. Not root, or no namespaces here:
# the command runs as it is.
#
#   tests/support/in-own-pid-namespace.sh COMMAND [ARGS...]
set -euo pipefail
if ((EUID == 0)) && unshare --pid --fork --mount-proc true 2>/dev/null; then
    exec unshare --pid --fork --mount-proc /bin/bash -c '"$@"' veltrano-test "$@"
fi
exec "$@"
