#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again: packages that are
# already installed are left alone and the package lists are only refreshed when something is missing.
set -euo pipefail

PACKAGES=(
	build-essential cmake ninja-build g++ pkg-config clang-format python3
	rapidjson-dev libfmt-dev libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev
	libenet-dev libsodium-dev clang libclang-rt-14-dev
	libcurl4-openssl-dev ca-certificates libssl-dev libcpp-httplib-dev libfreetype-dev libpng-dev
	libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
	xvfb xdotool
)

missing=()
for package in "${PACKAGES[@]}"; do
	if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
		missing+=("$package")
	fi
done
if [ ${#missing[@]} -eq 0 ]; then
	exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
	SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
# The package manager's own output is kept in a file and shown only when a step fails.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
quietly() {
	if ! "$@" >"$log" 2>&1; then
		cat "$log" >&2
		echo "install-deps: failed: $*" >&2
		exit 1
	fi
}
quietly $SUDO apt-get update -q
quietly $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
