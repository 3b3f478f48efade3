# Installing the Debian packages a script needs; sourced by setup.sh and by
# the Windows checks (lib/wine.sh). Does nothing when all are installed.

# missing_packages PACKAGE...: those not installed, one a line.
missing_packages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || printf '%s\n' "$package"
  done
}

# install_packages [--no-prompt] PACKAGE...: installs the missing ones with
# apt-get, through sudo when not run as root (with --no-prompt only through a
# sudo that asks for no password). Returns 1 with the reason in
# install_failure when it cannot.
install_packages() {
  local prompt=1
  if [[ "${1:-}" == --no-prompt ]]; then
    prompt=0
    shift
  fi
  local missing=()
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]})) || return 0
  install_failure=
  if ! command -v apt-get >/dev/null; then
    install_failure="no apt-get to install ${missing[*]}"
    return 1
  fi
  local sudo=()
  if [[ "$(id -u)" -ne 0 ]]; then
    if ((prompt)); then
      sudo=(sudo)
    elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      sudo=(sudo -n)
    else
      install_failure="not root and no password-less sudo to install ${missing[*]}"
      return 1
    fi
  fi
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! "${sudo[@]}" apt-get update -qq; then
    install_failure="apt-get update failed"
    return 1
  fi
  if ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
    install_failure="cannot install ${missing[*]}"
    return 1
  fi
}
