#!/usr/bin/env bash
# Installs what the build and the tests need: Debian packages through apt-get
# and Python packages through pip. Safe to run again; it installs only what is
# missing. Debian packages named as arguments are installed with the rest
# (scripts/sanitize.sh adds its compiler that way).
set -euo pipefail

debian_packages=(
  build-essential pkg-config ninja-build
  libsodium-dev libssl-dev libcurl4-openssl-dev libboost1.81-dev
  nlohmann-json3-dev libtomlplusplus-dev libyaml-cpp-dev libutf8proc-dev
  libfmt-dev libgtest-dev libsecp256k1-dev
  "$@"
)

missing=()
for package in "${debian_packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  echo "setup: installing Debian packages: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

python3 -m pip install -q --disable-pip-version-check --root-user-action=ignore \
  -r "$(dirname "$0")/../requirements-dev.txt"
