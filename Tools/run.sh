#!/usr/bin/env bash
# Installs what is needed, builds the optimised executable and runs the main job on the shipped
# content: an offline world with a QA programme for 40 seconds (see README). Extra arguments
# replace that and go to the executable (for example -server -VormekZone=1, or
# -ExecCmds="Automation RunTests Vormek").
set -euo pipefail
cd "$(dirname "$0")/.."

bash Tools/install-deps.sh
bash Tools/build.sh release
if [ $# -eq 0 ]; then
	# The main job: an offline world on Rovidez where a level-40 Deva summons a Kuchura and, 2 m
	# from it, casts MANTRA at it every 4 s from 8 s on; the log shows the zone loading, the QA
	# set-up and casts, the damage dealt, the monster's death and the 5-second "Vormek map QA"
	# state lines.
	set -- -VormekOfflineWorld -RunSeconds=40 -VormekQaClass=3 -VormekQaLevel=40 -VormekQaCast=3301 \
		-VormekQaMonster=2005 -VormekQaDistance=200
fi
exec build/Ulmarith "$@"
