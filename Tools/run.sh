#!/usr/bin/env bash
# Installs what is needed, builds the optimised executable and runs the main job on the shipped
# content. Extra arguments go to the executable.
set -euo pipefail
cd "$(dirname "$0")/.."

bash Tools/install-deps.sh
bash Tools/build.sh release
if [ $# -eq 0 ]; then
	set -- "-ExecCmds=Automation List"
fi
exec build/Ulmarith "$@"
