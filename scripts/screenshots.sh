#!/usr/bin/env bash
# Takes the screenshots of docs/ (the README's and the AppStream metainfo's) from the real
# program on a virtual display: a demo world with a catalogue of four campaigns with island maps,
# the game in a Wine prefix holding one of them, and a settings store of its own. Nothing of the
# user's is touched. Needs Xvfb, jwm, xdotool and ImageMagick, as scripts/run.sh does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVROLIN_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
program="$build/app/tavrolin"
reg="$build/tools/tavrolin-reg/tavrolin-reg"

demo=$(mktemp -d)
trap 'kill "${app_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$demo"' EXIT
mkdir -p "$demo/home" "$demo/catalogue" "$demo/config" "$demo/cache" "$demo/runtime"
chmod 700 "$demo/runtime"
export HOME="$demo/home" XDG_CONFIG_HOME="$demo/config" XDG_CACHE_HOME="$demo/cache" \
    XDG_RUNTIME_DIR="$demo/runtime" XDG_DATA_HOME="$demo/data"
unset WINEPREFIX

# Campaign folders with ten island maps each, their scripts and texts; the game in ~/.wine holds
# the files of "Morvanta", so the catalogue marks it as installed.
python3 - "$demo" <<'EOF'
import math, os, random, struct, sys

demo = sys.argv[1]

def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v)

def world(title, author, landscape, seed, side=96):
    rnd = random.Random(seed)
    bumps = [(rnd.uniform(0.2, 0.8) * side, rnd.uniform(0.2, 0.8) * side,
              rnd.uniform(0.12, 0.3) * side) for _ in range(5)]
    def height(x, y):
        return sum(math.exp(-((x - bx) ** 2 + (y - by) ** 2) / (r * r)) for bx, by, r in bumps)
    n = side * side
    heights = [height(x, y) for y in range(side) for x in range(side)]
    top = max(heights)
    heights = [h / top + rnd.uniform(-0.03, 0.03) for h in heights]
    terrain, objects, shading = bytearray(n), bytearray(n), bytearray(n)
    for i, h in enumerate(heights):
        x, y = i % side, i // side
        terrain[i] = 0x05 if h < 0.3 else 0x04 if h < 0.34 else 0x08 if h < 0.72 else \
            0x0F if h < 0.84 else 0x01
        if terrain[i] in (0x08, 0x0F) and rnd.random() < 0.35 * h:
            objects[i] = 0xC4
        elif terrain[i] == 0x01 and rnd.random() < 0.25:
            objects[i] = 0xCC
        east = heights[y * side + (x + 1) % side]
        shading[i] = max(0, min(0x7F, 0x40 + int((h - east) * 400)))
    header = bytearray(2352)
    header[0:10] = b'WORLD_V1.0'
    t = title.encode('cp437')[:20]
    header[10:10 + len(t)] = t
    header[30:34] = u16(side) + u16(side)
    header[34] = landscape
    a = author.encode('cp437')[:20]
    header[36:36 + len(a)] = a
    for player in range(7):
        header[56 + 2 * player:58 + 2 * player] = u16(side // 2 if player == 0 else 0xFFFF)
        header[70 + 2 * player:72 + 2 * player] = u16(side // 2 if player == 0 else 0xFFFF)
    header[2342:2344] = u16(0x2711)
    header[2348:2352] = u16(side) + u16(side)
    out = bytes(header)
    for block in range(14):
        data = {1: terrain, 2: terrain, 5: objects, 12: shading}.get(block, bytes(n))
        out += u16(0x2710) + bytes(4) + u16(side) + u16(side) + u16(1) + u32(n) + bytes(data)
    return out + b'\x01\x00\x00\x00\x00\xff'

def text_table(slots):
    strings, offsets = b'', b''
    for slot in slots:
        offsets += u32(4 * len(slots) + len(strings))
        strings += slot.encode('cp437') + b'\0'
    return b'\xe7\xfd' + u16(len(slots)) + u16(1) + u32(len(strings)) + offsets + strings

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)

islands = ['Nebelinsel', 'Felsenbucht', 'Drei Täler', 'Ostmark', 'Sturmkap', 'Grünwald',
           'Eisfjord', 'Salzmarsch', 'Hohe Wacht', 'Letzte Küste']
def campaign(folder, name, author, landscape, seed):
    for m in range(10):
        write(f'{folder}/Maps/Miss20{m}.wld',
              world(islands[m], author, landscape if m < 9 else 2, seed * 10 + m))
        script = (f'[GLOBAL_MAP_SETTINGS]\r\n!GLOBAL_SET_MAP 20{m}\r\n'
                  f'!LOAD_MISSION_TEXTS {m}\r\n')
        script += ''.join(f'!GLOBAL_ADD_COMPUTER_PLAYER {p + 1} 2\r\n' for p in range(m % 4))
        script += '[MAPCOMMANDS]\r\n!SET_HOUSE 24, 48, 48\r\n[ENDE]\r\n\x1a'
        write(f'{folder}/Missions/Mis_000{m}.rtx', script.encode('cp437'))
        write(f'{folder}/Txt/Miss_00{m}.ger', text_table([
            f'Mission {m + 1}: {islands[m]}@@@@Eure Hoheit, die Späher melden Land im '
            f'Westen. Unsere Vorräte reichen nur für wenige Monde; baut rasch eine '
            f'Siedlung und sichert den Hafen.',
            f'Erobert das Hauptquartier der Gegner auf {islands[m]}.']))
    write(f'{folder}/Txt/Ongame.ger', text_table([f'{name} von {author}']))

campaign(f'{demo}/catalogue/Kampagnen/Morvanta', 'Morvanta', 'A. Brenner', 0, 1)
campaign(f'{demo}/catalogue/Kampagnen/Selwaric', 'Selwaric', 'K. Ostrau', 1, 2)
campaign(f'{demo}/catalogue/Original', 'Die Siedler II', 'Blue Byte', 0, 3)
campaign(f'{demo}/catalogue/Backups/Backup0', 'Die Siedler II', 'Blue Byte', 0, 3)
game = f'{demo}/home/.wine/drive_c/Program Files/BlueByte/S2'
campaign(f'{game}/Data', 'Morvanta', 'A. Brenner', 0, 1)
write(f'{game}/S2.exe', b'MZ')
os.makedirs(f'{demo}/home/.wine/dosdevices', exist_ok=True)
os.symlink('../drive_c', f'{demo}/home/.wine/dosdevices/c:')
write(f'{demo}/home/.wine/system.reg',
      b'WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n\n'
      b'[Software\\\\Wow6432Node\\\\BLUE_BYTE\\\\SETTLERS2] 1\n'
      b'"PATH"="C:\\\\Program Files\\\\BlueByte\\\\S2"\n')
write(f'{demo}/catalogue/Campaigns.itm',
      b'Originalkampagne\r\n\tDie Siedler II\r\nAlternative Kampagnen\r\n\tMorvanta\r\n'
      b'\tSelwaric\r\nBackups\r\n\tBackup0\r\n')
EOF
cp "$root/data/Readme.txt" "$demo/catalogue/"
for node in "Die Siedler II10=Original" "Morvanta10=Kampagnen/Morvanta" \
    "Selwaric11=Kampagnen/Selwaric" "Backup010=Backups/Backup0"; do
    "$reg" add "HKLM\\SOFTWARE\\Varnek\\Campaign\\Verzeichnis\\${node%%=*}" /v Path \
        /d "$demo/catalogue/${node#*=}" /f >/dev/null
done

display_number=99
while [[ -e /tmp/.X11-unix/X$display_number ]]; do display_number=$((display_number + 1)); done
export DISPLAY=:$display_number
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
jwm >/dev/null 2>&1 &
wm_pid=$!
sleep 0.5

(cd "$demo/catalogue" && exec "$program") &
app_pid=$!
main=$(timeout 20 xdotool search --sync --name '^Tavrolin 1\.02$' | head -n1)
sleep 1
xdotool windowactivate --sync "$main"
# "Alternative Kampagnen" opened with the keys, and Morvanta clicked in it (rows 13 pixels high,
# the tree's first at 26 + 22 pixels from the top).
xdotool key --delay 150 Home Down Right
xdotool mousemove --window "$main" 70 $((22 + 26 + 2 + 2 * 13 + 6)) click 1
xdotool mousemove --window "$main" 300 2
sleep 2
import -frame -window "$main" "$root/docs/main.png"

# The campaign preview of the selected campaign, on its third mission.
xdotool key --delay 200 alt+d v
preview=$(timeout 20 xdotool search --sync --name '^Kampagnenvorschau$' | head -n1)
xdotool windowsize --sync "$preview" 760 560
sleep 1
xdotool key --delay 150 Down Down
sleep 2
import -frame -window "$preview" "$root/docs/preview.png"
echo "Screenshots: $root/docs/main.png, $root/docs/preview.png"
