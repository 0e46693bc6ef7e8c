#!/bin/sh
# Starts the installed demo. The program reads its data relative to its working
# folder ("../Models/...", "LightMap.dds") and writes camera paths and "demo.log"
# there, so each user gets a working tree of links to the installed data under
# XDG_DATA_HOME, and the program runs with its Dof folder as the working folder
# (--data; options given to the launcher go after it, so a --data of the user's wins).
# The shipped flight is copied in, not linked: a "demorec flight.path" then overwrites
# the user's copy, never the installed original (in Flights/); a missing copy comes back.
# `make run` uses this script from the source tree with DOF_DATA (the build's data tree)
# and DOF_WORK (its working tree beside it), so the data tree itself is never written.
set -e
here=$(dirname "$(readlink -f "$0")")
data=$(readlink -f "${DOF_DATA:-$here/@DOF_DATA_RELATIVE@}")
work="${DOF_WORK:-${XDG_DATA_HOME:-$HOME/.local/share}/ombrix}"
mkdir -p "$work/Dof"
for entry in "$data"/*; do
  name=$(basename "$entry")
  [ "$name" = Dof ] || ln -sfn "$entry" "$work/$name"
done
for entry in "$data"/Dof/*; do
  name=$(basename "$entry")
  [ "$name" = dof ] || ln -sfn "$entry" "$work/Dof/$name"
done
if [ ! -e "$work/Dof/flight.path" ] && [ -f "$data/Flights/flight.path" ]; then
  cp "$data/Flights/flight.path" "$work/Dof/flight.path"
  chmod u+w "$work/Dof/flight.path"
fi
exec "$data/Dof/dof" --data "$work/Dof" "$@"
