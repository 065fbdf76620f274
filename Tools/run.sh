#!/usr/bin/env bash
# Installs what is needed, builds the optimised executable and runs the main job on the shipped
# content: an offline world for 10 seconds. Extra arguments replace that and go to the executable
# (for example -server -VormekZone=1, or -ExecCmds="Automation RunTests Vormek").
set -euo pipefail
cd "$(dirname "$0")/.."

bash Tools/install-deps.sh
bash Tools/build.sh release
if [ $# -eq 0 ]; then
	set -- -VormekOfflineWorld -RunSeconds=10
fi
exec build/Ulmarith "$@"
