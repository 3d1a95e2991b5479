"""Builds the game's resource bundle (resources/) and its contact sheet
(docs/contact-sheet.png) from nothing. Run through tools/make-resources.

Everything is drawn or synthesised here from Debian's fonts, with fixed
seeds and no timestamps, so two runs give byte-identical files.
"""
import json
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import art  # noqa: E402
import contact  # noqa: E402
import fuzzfonts  # noqa: E402
import pack  # noqa: E402
import pages  # noqa: E402
import pictures  # noqa: E402
import songs  # noqa: E402
import sounds  # noqa: E402
import testfonts  # noqa: E402

FONTS = {
    "GameSansBlack.ttf": "/usr/share/fonts/truetype/lato/Lato-Black.ttf",
    "GameSansHeavy.ttf": "/usr/share/fonts/truetype/lato/Lato-Heavy.ttf",
    "Roboto-Bold.ttf": "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf",
}
LICENCES = {
    "fonts/LICENSE-Lato.txt": ["/usr/share/doc/fonts-lato/copyright"],
    "fonts/LICENSE-Roboto.txt": ["/usr/share/doc/fonts-roboto-unhinted/copyright",
                                 "/usr/share/common-licenses/Apache-2.0"],
    "LICENSE-NotoColorEmoji.txt": ["/usr/share/doc/fonts-noto-color-emoji/copyright",
                                   "/usr/share/common-licenses/Apache-2.0"],
}
MAX_LINE = 10      # answer positions per line: ten keys' width
MAX_ARTIST = 28    # "By: " and the artist fit the board's width at size 36
QUESTIONS = 60
BUNDLE_LIMIT = 20 * 1024 * 1024


def read_manifest():
    groups = {}
    current = None
    with open(os.path.join(HERE, "manifest.txt"), encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                current = line[1:-1]
                groups[current] = []
            else:
                groups[current].append(line)
    return groups


def check_art_matches(manifest):
    """The drawings and the manifest must name the same files: a name the
    game loads and nobody drew is as wrong as a drawing nobody loads."""
    wanted_sheets = {g.split(" ", 1)[1]: set(n) for g, n in manifest.items() if g.startswith("sheet ")}
    drawn_sheets = {s: set(f) for s, f in art.FRAMES.items()}
    problems = []
    if wanted_sheets != drawn_sheets:
        problems.append("sheets differ: manifest %r, drawn %r" % (wanted_sheets, drawn_sheets))
    if set(manifest["textures"]) != set(art.TEXTURES):
        problems.append("textures differ: %r" % (set(manifest["textures"]) ^ set(art.TEXTURES)))
    if set(manifest["fonts"]) != set(FONTS):
        problems.append("fonts differ: %r" % (set(manifest["fonts"]) ^ set(FONTS)))
    if set(manifest["sounds"]) != set(sounds.EFFECTS):
        problems.append("sounds differ: %r" % (set(manifest["sounds"]) ^ set(sounds.EFFECTS)))
    if problems:
        sys.exit("make-resources: " + "; ".join(problems))


def check_answer(ans):
    """Why an answer cannot be played, or None when it can."""
    if not re.fullmatch(r"[A-Z^ ]+", ans):
        return "only A to Z, one blank and ^ are used"
    lines = ans.split(" ")
    if len(lines) > 2:
        return "a second blank would become a key with no letter"
    for line in lines:
        if not line or len(line) > MAX_LINE:
            return "each answer line holds 1 to %d positions" % MAX_LINE
        if line.startswith("^") or line.endswith("^") or "^^" in line:
            return "a gap stands between two letters"
    # Two lines of at most ten positions never need more than the twenty keys.
    return None


def make_levels(res):
    if len(songs.SONGS) < QUESTIONS:
        sys.exit("make-resources: only %d questions" % len(songs.SONGS))
    folders = set()
    entries = []
    for ans, artist, recipes in songs.SONGS:
        why = check_answer(ans)
        if why:
            sys.exit("make-resources: answer %r: %s" % (ans, why))
        if not artist or len(artist) > MAX_ARTIST:
            sys.exit("make-resources: artist %r is empty or too long" % artist)
        folder = songs.folder(ans)
        if folder in folders:
            sys.exit("make-resources: two questions share the folder %r" % folder)
        folders.add(folder)
        if len(recipes) != 4:
            sys.exit("make-resources: %r needs four pictures" % ans)
        entries.append({"artist": artist, "ans": ans, "img": folder})
    text = "[\n" + ",\n".join("  " + json.dumps(e, ensure_ascii=False) for e in entries) + "\n]\n"
    with open(os.path.join(res, "levels.json"), "w", encoding="utf-8") as f:
        f.write(text)
    return entries


def save_png(img, path):
    img.save(path, format="PNG", optimize=True)


def make_pictures(res, entries):
    first = []
    for q, (entry, (_, _, recipes)) in enumerate(zip(entries, songs.SONGS)):
        folder = os.path.join(res, "img", entry["img"])
        os.makedirs(folder)
        pics = []
        for k, recipe in enumerate(recipes):
            pic = pictures.render(recipe, pictures.background(q, k))
            pic.save(os.path.join(folder, "%d.webp" % (k + 1)), format="WEBP", quality=84, method=6)
            pics.append(pic)
        if q < 10:
            first.append((q + 1, entry["ans"], entry["artist"], pics))
    return first


def make_sheets(res):
    folder = os.path.join(res, "sprite_frames")
    os.makedirs(folder)
    drawn = {}
    for sheet, makers in art.FRAMES.items():
        frames = {name: make() for name, make in makers.items()}
        places, size = pack.pack(frames)
        save_png(pack.page_image(frames, places, size), os.path.join(folder, sheet + ".png"))
        with open(os.path.join(folder, sheet + ".plist"), "w", encoding="utf-8") as f:
            f.write(pack.plist_text(frames, places, size, sheet + ".png"))
        drawn[sheet] = frames
        print("  %-16s %2d frames on %d x %d" % (sheet, len(frames), size[0], size[1]))
    return drawn


def make_images(res, sub, makers):
    folder = os.path.join(res, sub)
    os.makedirs(folder)
    for name, make in makers.items():
        save_png(make(), os.path.join(folder, name))


def make_fonts(res):
    folder = os.path.join(res, "fonts")
    os.makedirs(folder)
    for name, source in FONTS.items():
        shutil.copyfile(source, os.path.join(folder, name))


def make_licences(res):
    for name, sources in LICENCES.items():
        with open(os.path.join(res, name), "w", encoding="utf-8") as out:
            for i, source in enumerate(sources):
                if i:
                    out.write("\n" + "=" * 72 + "\n%s\n\n" % os.path.basename(source))
                with open(source, encoding="utf-8") as f:
                    out.write(f.read())


README = """The game's resource bundle
==========================

Everything in this folder is made by tools/make-resources, which installs
the Debian packages it needs (tools/setup --resources) and then draws and
synthesises the whole bundle from nothing. It uses fixed seeds and writes no
timestamps, so running it again gives the same files. Do not edit the files
here by hand: change the generator (tools/make-resources.d/) and run it.

  levels.json       the questions, easiest first: "artist" is the composer,
                    writer or "Traditional", "ans" the title as the answer
                    slots spell it (first blank = second line, ^ = gap),
                    "img" the picture folder
  img/NAME/1-4.webp four hint pictures per question, 200 x 200 pixels
                    (100 points at the content scale factor of 2)
  sprite_frames/    sprite sheets: property lists (format 2, frames neither
                    trimmed nor rotated) with their PNG pages
  textures/         single images the game loads by file name
  fonts/            GameSansBlack.ttf (Lato Black), GameSansHeavy.ttf
                    (Lato Heavy) and Roboto-Bold.ttf, with their licences
  sounds/           synthesised effects, MP3, 44.1 kHz mono
  popup_icons/      icons the message popup can show
  pages/            terms.html, privacy.html, consent.html: the local pages
                    of the terms and consent scene; index1.html: the more-apps
                    page

All images are drawn at 2 pixels per point. Pictures and icons are composed
from the Noto Color Emoji font (see LICENSE-NotoColorEmoji.txt) and simple
shapes; labels are set in the bundled fonts. The names the game loads are
listed in tools/make-resources.d/manifest.txt, and the bundle check test
(tests/resources/BundleCheckTest.cpp) holds this folder to that list.
"""


def bundle_size(res):
    total = 0
    for base, _, files in os.walk(res):
        total += sum(os.path.getsize(os.path.join(base, f)) for f in files)
    return total


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", ".."))
    res = os.path.join(root, "resources")
    manifest = read_manifest()
    check_art_matches(manifest)
    if os.path.isdir(res):
        shutil.rmtree(res)
    os.makedirs(res)
    print("make-resources: questions")
    entries = make_levels(res)
    first = make_pictures(res, entries)
    print("make-resources: sprite sheets")
    drawn = make_sheets(res)
    print("make-resources: textures, popup icons, fonts, sounds")
    make_images(res, "textures", art.TEXTURES)
    make_images(res, "popup_icons", art.POPUP_ICONS)
    make_fonts(res)
    make_licences(res)
    sounds.make(os.path.join(res, "sounds"))
    pages.make(res)
    with open(os.path.join(res, "README"), "w", encoding="utf-8") as f:
        f.write(README)
    os.makedirs(os.path.join(root, "docs"), exist_ok=True)
    contact.make(first, drawn, os.path.join(root, "docs", "contact-sheet.png"))
    testfonts.make(root)
    fuzzfonts.make(root)
    size = bundle_size(res)
    print("make-resources: %d questions, bundle %.1f MB" % (len(entries), size / 1e6))
    if size >= BUNDLE_LIMIT:
        sys.exit("make-resources: the bundle is larger than 20 MB")


if __name__ == "__main__":
    main()
