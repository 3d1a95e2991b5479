"""The questions of the game, easiest first: six levels of ten songs, every
one traditional or long in the public domain.

Each entry is (answer, artist, four picture recipes). The answer is written as
the play screen spells it: upper case, the first space splits it into two
answer lines, "^" is a visible gap inside a line. The picture folder is made
from the answer.

A picture recipe is a list of items separated by blanks, drawn on a coloured
tile: an emoji (one code point), or "#TEXT" for a number or letter drawn in
the game's font ("_" stands for a blank inside the text). Without a
placement the items are laid out by their count; "@x,y,size" places an item
by its centre and height in pixels of the 200 x 200 picture.
"""

SONGS = [
    # Level 1: nursery rhymes everyone knows.
    ("JINGLE BELLS", "James Lord Pierpont",
     ["🔔 🔔", "🛷 ❄", "🐴", "🎄"]),
    ("HUMPTY DUMPTY", "Traditional",
     ["🥚", "🧱@100,142,112 🥚@100,62,76", "🍳", "👑@100,54,64 🐴@100,132,104"]),
    ("RAIN^RAIN GO^AWAY", "Traditional",
     ["🌧", "☔", "👋", "🌈"]),
    ("ITSY^BITSY SPIDER", "Traditional",
     ["🕷", "🤏", "🌧@100,62,96 🕷@100,150,64", "☀"]),
    ("OLD MACDONALD", "Traditional",
     ["👴", "🚜", "🐄 🐷", "#E-I-E-I-O@100,100,40"]),
    ("HEY^DIDDLE DIDDLE", "Traditional",
     ["🌙@146,50,66 🐄@84,130,108", "🐱 🎻", "🐶 😂", "🍽 🥄"]),
    ("JACK^AND JILL", "Traditional",
     ["👦 👧", "⛰", "🪣 💧", "🤕"]),
    ("THREE BLIND^MICE", "Traditional",
     ["#3@100,100,130", "🐭 🐭 🐭", "🕶", "✂"]),
    ("THIS^OLD MAN", "Traditional",
     ["👴", "🐶 🦴", "👍", "🏠"]),
    ("BINGO", "Traditional",
     ["🐶", "👨 🌾", "👏", "🔤"]),
    # Level 2: more rhymes and the best-known carols.
    ("HOT^CROSS BUNS", "Traditional",
     ["🔥", "✝", "🍞", "🪙"]),
    ("LONDON BRIDGE", "Traditional",
     ["🌉", "💂", "⬇", "👸"]),
    ("YANKEE DOODLE", "Traditional",
     ["🪶", "🧢", "🐴", "🍝"]),
    ("PAT^A^CAKE", "Traditional",
     ["👏", "🎂", "🥖", "🅱"]),
    ("ROCK^A^BYE BABY", "Traditional",
     ["👶", "🌳", "🌬", "🛏"]),
    ("SILENT NIGHT", "Franz Xaver Gruber",
     ["🤫", "🌃", "⭐", "👶"]),
    ("DECK^THE HALLS", "Traditional",
     ["🌿", "🏛", "#FA_LA_LA@100,100,42", "🪵"]),
    ("LITTLE BO^PEEP", "Traditional",
     ["👧", "🐑", "🔍", "👀"]),
    ("MUFFIN MAN", "Traditional",
     ["🧁", "👨", "🛣", "🤔"]),
    ("TEN^GREEN BOTTLES", "Traditional",
     ["#10@100,100,110", "🟩", "🍾", "🧱"]),
    # Level 3: famous tunes from concert halls, hymns and folk songs.
    ("ODE^TO^JOY", "Ludwig van Beethoven",
     ["😄", "🎻", "#9@100,100,130", "🎼"]),
    ("SWAN LAKE", "Pyotr Ilyich Tchaikovsky",
     ["🦢", "🏞", "🩰", "🌙"]),
    ("FOUR SEASONS", "Antonio Vivaldi",
     ["🌸", "☀", "🍂", "❄"]),
    ("WEDDING MARCH", "Felix Mendelssohn",
     ["💒", "👰", "🤵", "💍"]),
    ("AMAZING GRACE", "John Newton",
     ["😲", "🙏", "👁", "⛪"]),
    ("JOY^TO^THE WORLD", "Isaac Watts",
     ["😄", "🌍", "👑", "🎄"]),
    ("OH SUSANNA", "Stephen Foster",
     ["🪕", "🦵", "🌧 ☀", "😢"]),
    ("HOME^ON THE^RANGE", "Brewster M. Higley",
     ["🏠", "🦬", "🦌", "🌄"]),
    ("AULD^LANG SYNE", "Robert Burns",
     ["🎆", "🥂", "🕛", "🤝"]),
    ("LULLABY", "Johannes Brahms",
     ["👶", "😴", "🌙", "🧸"]),
    # Level 4: rhymes with harder clues, dances and old popular songs.
    ("OLD^KING COLE", "Traditional",
     ["👴@100,124,116 👑@100,50,62", "😊", "🥣", "🎻 🎻 🎻"]),
    ("POP^GOES THE^WEASEL", "Traditional",
     ["🎈 💥", "🐒", "🧵", "🪙"]),
    ("CAN CAN", "Jacques Offenbach",
     ["🥫", "🥫 🥫", "💃", "🗼"]),
    ("BLUE DANUBE", "Johann Strauss II",
     ["🔵", "🌊", "💃 🕺", "🎻"]),
    ("NUTCRACKER", "Pyotr Ilyich Tchaikovsky",
     ["🥜", "🔨", "💂", "🩰"]),
    ("CLEMENTINE", "Percy Montrose",
     ["🍊", "⛏", "🌊", "💔"]),
    ("WALTZING MATILDA", "Banjo Paterson",
     ["🦘", "🐑", "🫖", "🌳"]),
    ("DAISY BELL", "Harry Dacre",
     ["🌼", "🔔", "🚲", "💍"]),
    ("CAMPTOWN RACES", "Stephen Foster",
     ["🏕", "🏇", "🪕", "💰"]),
    ("LA CUCARACHA", "Traditional",
     ["🪳", "🌮", "🎺", "🌵"]),
    # Level 5: classics and songs from around the world.
    ("MOONLIGHT SONATA", "Ludwig van Beethoven",
     ["🌕", "💡", "🎹", "🎼"]),
    ("WILLIAM TELL", "Gioachino Rossini",
     ["🍎", "🏹", "🐎", "🏔"]),
    ("HALLELUJAH", "George Frideric Handel",
     ["🙌", "😇", "👑", "🎶"]),
    ("SAKURA SAKURA", "Traditional",
     ["🌸", "🌸 🌸", "🗻", "🏯"]),
    ("DANNY BOY", "Frederic Weatherly",
     ["👦", "☘", "🌹", "⛰"]),
    ("MOLLY MALONE", "Traditional",
     ["👩", "🐚", "🦪", "🛒"]),
    ("DRUNKEN SAILOR", "Traditional",
     ["⛵", "🍺", "🥴", "🌅"]),
    ("RED^RIVER VALLEY", "Traditional",
     ["🔴", "🏞", "🌄", "👋"]),
    ("SLEEPING BEAUTY", "Pyotr Ilyich Tchaikovsky",
     ["😴", "👸", "🌹", "🏰"]),
    ("MAGIC FLUTE", "Wolfgang Amadeus Mozart",
     ["🪄", "🪈", "🦜", "🌙@58,52,64 👸@112,122,108"]),
    # Level 6: for the well-listened.
    ("FUR ELISE", "Ludwig van Beethoven",
     ["🎹", "💌", "👩", "🐻"]),
    ("CLAIR^DE LUNE", "Claude Debussy",
     ["🌙", "💡", "🎹", "🗼"]),
    ("WATER MUSIC", "George Frideric Handel",
     ["💧", "🎶", "🚣", "👑"]),
    ("TURKISH MARCH", "Wolfgang Amadeus Mozart",
     ["🦃", "🥁", "🎹", "🕌"]),
    ("HAVA NAGILA", "Traditional",
     ["💃", "🪑", "🎉", "🕺"]),
    ("EL^CONDOR PASA", "Daniel Alomía Robles",
     ["🦅", "🏔", "🪈", "🦙"]),
    ("MINUTE WALTZ", "Frédéric Chopin",
     ["⏱", "💃", "🐶", "🎹"]),
    ("MORNING MOOD", "Edvard Grieg",
     ["🌅", "☕", "🐦", "😌"]),
    ("AIR^ON^THE G^STRING", "Johann Sebastian Bach",
     ["💨", "#G@100,100,140", "🎻", "🧵"]),
    ("SKYE^BOAT SONG", "Traditional",
     ["⛵", "🏝", "🐦", "🎵"]),
]


def folder(answer):
    """Picture folder of a question: the answer in lower case, with "_" for
    every gap and blank."""
    return answer.lower().replace("^", "_").replace(" ", "_")
