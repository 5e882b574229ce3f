#!/usr/bin/env bash
# A person's first day with the program, walked on the real window under Xvfb with xdotool: the
# first start, the local server made by its first login, the demonstration base opened, the
# fiscal year chosen (no other window over the dialog), then each entry of the menus "Base",
# "Administration" and "Aide" opened and closed again, and a screenshot of every step.
#
#   scripts/first-day-walk.sh [FOLDER]   the screenshots go to FOLDER (build/walk by default)
#   scripts/first-day-walk.sh --docs     also copies the main steps to docs/walk-*.png
#
# The program runs with a home folder of its own, made empty for the walk, so that the start is
# a first one. ARDELA_WALK_DISPLAY names the X display to use (":35" by default). The menus are
# reached by the place of their titles in the menu bar of a 1024-pixel-wide main window, and the
# entries by the keyboard, as a person without a mouse would.
set -euo pipefail
cd "$(dirname "$0")/.."

docs=0
out=build/walk
for argument in "$@"; do
  case "$argument" in
    --docs) docs=1 ;;
    *) out=$argument ;;
  esac
done
display=${ARDELA_WALK_DISPLAY:-:35}
logon="marie@exemple.fr"
password="un mot de passe long"

cmake --preset dev >/dev/null
cmake --build --preset dev --target ardela >/dev/null
program=$PWD/build/dev/src/ardela

mkdir -p "$out"
rm -f "$out"/*.png
home=$(mktemp -d)
xvfb=""
app=""
finish() {
  [[ -n "$app" ]] && kill "$app" 2>/dev/null || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap finish EXIT

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

step=0
# A screenshot of the whole screen, numbered in the order of the walk.
shot() {
  step=$((step + 1))
  local file
  file=$(printf '%s/%02d-%s.png' "$out" "$step" "$1")
  import -window root "$file"
  echo "$file"
}

# The visible window whose title starts so; waits up to 30 seconds for it.
window() {
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -1 || true)
    [[ -n "$id" ]] && break
    sleep 0.1
  done
  [[ -n "$id" ]] || { echo "no window \"$1\"" >&2; shot "missing-window" >&2; exit 1; }
  echo "$id"
}

click() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  sleep 0.3
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

main_window() { window "ArDeLa \\("; }

# The windows over the main one: every visible titled window of the program but the main window.
others() {
  local id ids name
  ids=$(xdotool search --onlyvisible --pid "$app" --name "." 2>/dev/null || true)
  for id in $ids; do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    [[ "$name" == ArDeLa\ \(* ]] || echo "$id"
  done
}

# Closes what an entry opened, as a person does with Escape, the last window first.
close_others() {
  for _ in $(seq 8); do
    local top
    top=$(others | tail -1)
    [[ -z "$top" ]] && return 0
    xdotool windowfocus --sync "$top" 2>/dev/null || true
    # the window may go between the search and the key
    xdotool key --window "$top" Escape 2>/dev/null || true
    sleep 0.7
  done
  echo "a window stays open: $(others | xargs -r -n1 xdotool getwindowname)" >&2
  shot "left-open" >&2
  exit 1
}

# Answers the questions over the main window with their default button, "Oui".
answer_yes() {
  local id
  for id in $(others); do
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key --window "$id" Return 2>/dev/null || true
  done
}

# Opens the entry at that rank of the menu whose title stands at x in the menu bar; a submenu is
# shown with its entries, a window or a message is shown, then closed.
entry() {
  local x=$1 rank=$2 name=$3 main
  main=$(main_window)
  click "$main" "$x" 8
  sleep 0.5
  for _ in $(seq "$rank"); do
    xdotool key Down
  done
  xdotool key Return
  sleep 2.5
  shot "$name"
  xdotool key Escape Escape
  sleep 0.5
  close_others
}

# The first start: the login window of an empty home, the local server as its only server.
LANG=fr_FR.UTF-8 LANGUAGE=fr HOME=$home XDG_RUNTIME_DIR=$home XDG_CONFIG_HOME=$home/.config QT_QPA_PLATFORM=xcb "$program" \
  >"$out/program.log" 2>&1 &
app=$!
login=$(window "Connexion")
sleep 1
shot "first-start"
click "$login" 208 280
xdotool type --delay 15 "$logon"
click "$login" 108 378
xdotool type --delay 15 "$password"
xdotool key Return
confirm=$(window "Serveur local")
shot "local-server-confirm"
xdotool windowfocus --sync "$confirm"
xdotool type --delay 15 "$password"
xdotool key Return
# the recovery code, shown once, in a message of the program's own title
code=$(window "ArDeLa$")
sleep 0.5
shot "recovery-code"
xdotool windowfocus --sync "$code"
xdotool key Return

# The server made, the bases it holds: the demonstration base, opened by a double-click.
sleep 3
login=$(window "Connexion")
shot "local-server-made"
xdotool mousemove --window "$login" 60 129 click --repeat 2 --delay 80 1

# The fiscal year and sector: nothing may stand over the dialog.
context=$(window "Choix du contexte")
sleep 1.5
if [[ -n "$(others | grep -vx "$context" || true)" ]]; then
  echo "a window covers the context dialog: $(others | xargs -r -n1 xdotool getwindowname)" >&2
  shot "context-covered" >&2
  exit 1
fi
shot "year-chosen"
click "$context" 273 163
sleep 3
# the notice on personal data, shown at the first opening of a base
notice=$(window "Informations li")
shot "gdpr-notice"
xdotool windowfocus --sync "$notice"
xdotool key Return
sleep 2
shot "home-screen"

# Base: Ouvrir, Créer une nouvelle base, Fermer, Changer de contexte, Enregistrer une sauvegarde,
# Restaurer une sauvegarde, Clôture des écritures, Faire une archive fiscale, Nouvel exercice,
# Quitter; Fermer and Quitter come last.
main=$(main_window)
click "$main" 24 8
sleep 1
shot "base-menu"
xdotool key Escape
sleep 0.5
entry 24 1 "base-ouvrir"
entry 24 4 "base-changer-de-contexte"
entry 24 5 "base-enregistrer-une-sauvegarde"
entry 24 6 "base-restaurer-une-sauvegarde"
entry 24 7 "base-cloture-des-ecritures"
entry 24 8 "base-faire-une-archive-fiscale"
entry 24 9 "base-nouvel-exercice"
# Administration: Options de la base courante, Gestion des grilles, Piste d'audit, Générer les
# reçus fiscaux, Gestion avancée des reçus fiscaux, Tables, Import / Export, Gestion des droits
# utilisateurs, Créer un raccourci sur le bureau, Test de l'intégrité physique des données.
for rank_name in 1:options-base 2:grilles 3:piste-d-audit 4:recus-fiscaux 5:gestion-recus-fiscaux \
  6:tables 7:import-export 8:droits-utilisateurs 9:raccourci-bureau 10:test-integrite; do
  entry 332 "${rank_name%%:*}" "administration-${rank_name#*:}"
done
# Import / Export: "Exporter" and its FEC export, the third entry; then the
# reading of a FEC, the second entry of "Importer"
submenu() {
  local name=$1
  shift
  main=$(main_window)
  click "$main" 332 8
  sleep 0.5
  for _ in 1 2 3 4 5 6 7; do
    xdotool key Down
  done
  xdotool key "$@" Return
  sleep 2.5
  shot "$name"
  xdotool key Escape Escape
  sleep 0.5
  close_others
}
submenu "administration-export-fec" Right Down Right Down Down
submenu "administration-import-fec" Right Right Down
# the tax receipts' question answered "Oui": the year dialog, left with "Annuler"
main=$(main_window)
click "$main" 332 8
sleep 0.5
for _ in 1 2 3 4; do
  xdotool key Down
done
xdotool key Return
sleep 1.5
shot "administration-recus-fiscaux-question"
# "Oui", where the question stands
xdotool mousemove 528 350 click 1
sleep 2
# "Oui, je veux continuer." ticked: the year and "Créer les reçus" enabled
xdotool mousemove 239 311 click 1
sleep 0.5
shot "administration-recus-fiscaux-annee"
xdotool mousemove 627 366 click 1
sleep 0.5
close_others
# Aide: Assistance à distance; then "A Propos ...", the last title of the bar.
entry 404 1 "aide-assistance-a-distance"
main=$(main_window)
click "$main" 465 8
sleep 2
shot "aide-a-propos"
close_others
# the title clicked stays the menu bar's current one: a click on the next title only leaves it
click "$main" 24 8
sleep 0.5
xdotool key Escape
sleep 0.5

# Créer une nouvelle base: the password again, the name, then the creation dialog gives it its
# type (the first creatable one) and its charts; once closed, the new base opens with its year.
main=$(main_window)
click "$main" 24 8
sleep 0.5
xdotool key Down Down Return
identification=$(window "Double identification")
sleep 0.5
xdotool windowfocus --sync "$identification"
xdotool type --delay 15 "$password"
xdotool key Return
nom=$(window "Cr.*er une nouvelle base")
sleep 0.5
shot "creer-nom"
xdotool windowfocus --sync "$nom"
xdotool type --delay 15 "Amicale des pêcheurs"
xdotool key Return
sleep 1
creee=$(window "ArDeLa$")
xdotool windowfocus --sync "$creee"
xdotool key Return
creation=$(window "GestionCreationBase")
sleep 1
xdotool windowfocus --sync "$creation"
xdotool key Down
sleep 0.3
shot "creation-dialog"
# "Appliquer", under the options
click "$creation" 299 423
question=$(window "ArDeLa$|Confirmer")
xdotool windowfocus --sync "$question"
xdotool key Return
# "Fait", once the base is built
for _ in $(seq 120); do
  [[ -z "$(xdotool search --onlyvisible --name "^Patience" 2>/dev/null || true)" ]] && break
  sleep 0.5
done
fait=$(window "ArDeLa$")
sleep 0.5
shot "creation-faite"
xdotool windowfocus --sync "$fait"
xdotool key Return
sleep 1
xdotool windowfocus --sync "$creation"
xdotool key Escape
context=$(window "Choix du contexte")
sleep 1.5
shot "nouvelle-base-annee"
click "$context" 273 163
sleep 3
notice=$(window "Informations li")
xdotool windowfocus --sync "$notice"
xdotool key Return
sleep 2
shot "nouvelle-base-ouverte"
if ! xdotool getwindowname "$(main_window)" | grep -q "Base : Amicale des pêcheurs"; then
  echo "the new base is not open: $(xdotool getwindowname "$(main_window)")" >&2
  exit 1
fi

# Fermer: the base closed, the main window left with the menus that need none
main=$(main_window)
click "$main" 24 8
sleep 1
xdotool key Down
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key Return
sleep 2
shot "base-fermer"
# a question before closing, if any, answered yes
answer_yes
sleep 2
shot "base-fermee"

# Quitter, the last entry of the menu, ends the program
main=$(main_window)
click "$main" 24 8
sleep 0.5
xdotool key Up
sleep 0.3
xdotool key Return
sleep 1.5
shot "quitter"
# "Voulez-vous vraiment quitter ArDeLa ?" answered yes
answer_yes
for _ in $(seq 100); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
  shot "quitter-left-open" >&2
  echo "the program did not quit" >&2
  exit 1
fi
app=""
echo "quit: the program ended"

if ((docs)); then
  for main in first-start local-server-made year-chosen home-screen base-nouvel-exercice; do
    file=$(ls "$out"/*-"$main".png)
    convert "$file" -crop 1024x700+0+0 +repage -resize 75% -colors 64 "docs/walk-$main.png"
    echo "docs/walk-$main.png"
  done
fi
