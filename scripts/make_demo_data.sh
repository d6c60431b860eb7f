#!/usr/bin/env bash
# Builds a game's data set from its data folder (data/demo, the demo's, unless told): draws its
# pictures and synthesises its sounds (demo_art), packs the pictures of each folder into its
# atlas (atlas_builder), renders its fonts (bft_maker), writes its string table (string_sheet),
# builds its meshes (mesh_maker), makes its films with their sound tracks and subtitles
# (film_maker) and puts the hand-written files beside them, into <game folder>/assets.
# A data folder holds assets/ (copied as it is), strings/*.txt, art/*.txt, layouts/, and the
# lists atlases.txt, fonts.txt, meshes.txt and films.txt; every part but assets/ may be left out.
# Usage: scripts/make_demo_data.sh <tools folder> <game folder> [<data folder>]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 <tools folder> <game folder> [<data folder>]" >&2
  exit 2
fi
source_dir="${3:-$here/data/demo}"
if [ ! -d "$source_dir/assets" ]; then
  echo "$0: $source_dir is not a data folder (it has no assets/)" >&2
  exit 2
fi
source_dir="$(cd "$source_dir" && pwd)"
tools="$1"
game="$2"
stage="$game/demo_stage"
assets="$game/assets"

rm -rf "$stage" "$assets.new"
# A build that stops half way leaves the game folder's assets/ as it was, and no half-made copy.
trap 'rm -rf "$stage" "$assets.new"' EXIT
mkdir -p "$stage" "$assets.new"

# The hand-written files: documents, scripts, animators, strings.
cp -r "$source_dir/assets/." "$assets.new/"

# The texts of every screen: strings/*.txt, one table.
if compgen -G "$source_dir/strings/*.txt" > /dev/null; then
  cat "$source_dir"/strings/*.txt > "$stage/strings.txt"
  "$tools/string_sheet" "$stage/strings.txt" "$assets.new/strings.xml"
fi

# The drawn pictures and the sounds: art/*.txt, one recipe.
if compgen -G "$source_dir/art/*.txt" > /dev/null; then
  cat "$source_dir"/art/*.txt > "$stage/art.txt"
  "$tools/demo_art" "$stage/art.txt" "$stage"
  if [ -d "$stage/loose" ]; then cp -r "$stage/loose/." "$assets.new/"; fi
fi

# Reads a list of the data folder, or nothing when the folder has none.
list() { if [ -f "$source_dir/$1" ]; then cat "$source_dir/$1"; fi; }

# atlases.txt: "<pictures folder under the stage> <asset folder> [<layout list>] [--options]" a line.
while read -r pictures folder rest; do
  case "$pictures" in ''|'#'*) continue ;; esac
  args=("$stage/$pictures" "$assets.new/$folder")
  for word in $rest; do
    case "$word" in
      --*) args+=("$word") ;;
      *) args+=(--layers "$source_dir/$word") ;;
    esac
  done
  "$tools/atlas_builder" "${args[@]}"
done < <(list atlases.txt)

# meshes.txt: "<descriptor under the asset folder> <texture name> <feet x> <feet y>" a line.
while read -r descriptor texture x y; do
  case "$descriptor" in ''|'#'*) continue ;; esac
  mkdir -p "$(dirname "$assets.new/$descriptor")"
  "$tools/mesh_maker" "$assets.new/$descriptor" "$texture" "$x" "$y"
done < <(list meshes.txt)

# fonts.txt: "<game font name> <font file> <size>..." a line.
while read -r name file sizes; do
  case "$name" in ''|'#'*) continue ;; esac
  # shellcheck disable=SC2086
  "$tools/bft_maker" "$file" "$assets.new/fonts" "$name" $sizes
done < <(list fonts.txt)

# films.txt: the films, drawn and encoded into video/, their sound tracks into sounds/.
if [ -f "$source_dir/films.txt" ]; then "$tools/film_maker" "$source_dir/films.txt" "$assets.new"; fi

rm -rf "$assets" "$stage"
mv "$assets.new" "$assets"
