#!/bin/sh
# Starts the installed demo. The program reads its data relative to its working
# directory ("../Models/...", "LightMap.dds") and writes camera paths and "demo.log"
# there, so each user gets a working tree of links to the installed data under
# XDG_DATA_HOME, and the program runs from its Dof folder.
set -e
here=$(dirname "$(readlink -f "$0")")
data=$(readlink -f "$here/@DOF_DATA_RELATIVE@")
work="${XDG_DATA_HOME:-$HOME/.local/share}/ombrix"
mkdir -p "$work/Dof"
for entry in "$data"/*; do
  name=$(basename "$entry")
  [ "$name" = Dof ] || ln -sfn "$entry" "$work/$name"
done
for entry in "$data"/Dof/*; do
  name=$(basename "$entry")
  [ "$name" = dof ] || ln -sfn "$entry" "$work/Dof/$name"
done
cd "$work/Dof"
exec "$data/Dof/dof" "$@"
