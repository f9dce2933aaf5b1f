# What the Neovim tests of the server share, sourced by each: a folder of
# its own (removed at the end) with tarnel-lsp on the path and an empty
# project folder in it, and Neovim run headless on a lua script with the
# editor set-up snippet.
#   . neovim_setup.sh TARNEL_LSP SNIPPET    then    run_neovim SCRIPT
# Without nvim here the test ends with status 77 (1 under CI).
if ! command -v nvim >/dev/null; then
  echo "missing nvim: install with  apt-get install -y neovim"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/project"
ln -s "$(realpath "$1")" "$work/bin/tarnel-lsp"
neovim_snippet=$(realpath "$2")

run_neovim() {
  PATH="$work/bin:$PATH" HOME="$work" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" \
    SNIPPET="$neovim_snippet" PROJECT="$work/project" \
    timeout 120 nvim --headless --clean -c "luafile $1" </dev/null
}
