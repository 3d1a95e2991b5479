"""The local pages the game shows in its web views: the terms and consent
scene's short texts, whose links go to web addresses that the scene hands to
the browser (it opens only http and https addresses; the answers are the
scene's own buttons, below the page), and the maker's more-apps page, which
asks the game through its "mosaicjs:" scheme to open an app's page in the
browser ("mosaicjs:https://...") or to close it ("mosaicjs:back")."""
import os

STYLE = """<style>
body { font-family: sans-serif; color: #4d4d4d; margin: 0; padding: 12px;
       background: transparent; font-size: 15px; line-height: 1.4; }
h2 { font-size: 17px; margin: 14px 0 6px; }
a { color: #c80c0c; }
li { margin: 4px 0; }
</style>"""

PAGES = {
    "terms.html": ("Terms of Use", """
<h2>1. The game</h2>
<p>Vantorel is a music quiz played for fun. Coins and hints have no value
outside the game.</p>
<h2>2. Your account</h2>
<p>You may play as a guest or sign in. Keep your sign-in to yourself; you are
responsible for what is done with it.</p>
<h2>3. Your data</h2>
<p>We keep the progress and settings the game needs to run. Read how we use
them in the <a href="https://vantorel.example/privacy">privacy policy</a>.</p>
<h2>4. Fair play</h2>
<p>Do not tamper with the game or its servers. We may close accounts that
do.</p>
<h2>5. Changes</h2>
<p>When these terms change, the game asks you to agree again before you
play.</p>
"""),
    "privacy.html": ("Privacy Policy", """
<p>The game stores your progress, coins and settings on this device. When you
sign in, your account name is kept with them.</p>
<p>With your consent, advertising partners may receive a device identifier
to show you personalised advertisements. You can withdraw consent at any
time in the game's Data Settings.</p>
<p>Questions: <a href="https://vantorel.example/contact">vantorel.example/contact</a>.</p>
"""),
    "consent.html": ("Advertising Partners", """
<p>These partners may show advertisements in the game:</p>
<ul>
<li><a href="https://ads-one.example/privacy">Ads One</a> &ndash; banner and video advertisements</li>
<li><a href="https://measure.example/privacy">Measure</a> &ndash; advertisement measurement</li>
<li><a href="https://rewarded.example/privacy">Rewarded</a> &ndash; rewarded videos</li>
</ul>
<p>Each link opens the partner's own privacy policy in your browser.</p>
"""),
}


MORE_APPS_STYLE = """<style>
body { font-family: sans-serif; color: #333; margin: 0; padding: 16px;
       background: #fff; font-size: 16px; line-height: 1.4; }
h1 { font-size: 22px; margin: 4px 0 12px; }
.app { display: block; border: 1px solid #ddd; border-radius: 12px; padding: 12px 14px;
       margin: 10px 0; color: inherit; text-decoration: none; }
.app b { display: block; font-size: 18px; color: #1a73c8; }
.back { display: block; text-align: center; margin: 18px 0 6px; padding: 12px;
        border-radius: 12px; background: #82ba3d; color: #fff; font-weight: bold;
        text-decoration: none; }
</style>"""

# The maker's other games: name, address of its page, one line about it.
MORE_APPS = [
    ("Kestrova Word Garden", "https://apps.kestrova.example/word-garden",
     "Grow words letter by letter in a quiet garden."),
    ("Kestrova Picture Pairs", "https://apps.kestrova.example/picture-pairs",
     "Match the pairs before the clock runs out."),
    ("Kestrova Melody Steps", "https://apps.kestrova.example/melody-steps",
     "Play tunes back note by note and climb the steps."),
]


def more_apps_html():
    apps = "".join('<a class="app" href="mosaicjs:%s"><b>%s</b>%s</a>\n' % (url, name, line)
                   for name, url, line in MORE_APPS)
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width\">\n"
            "<title>More Apps</title>\n%s\n</head><body>\n<h1>More games from Kestrova</h1>\n%s"
            "<a class=\"back\" href=\"mosaicjs:back\">Back to the game</a>\n</body></html>\n"
            % (MORE_APPS_STYLE, apps))


def make(res):
    out = os.path.join(res, "pages")
    os.makedirs(out, exist_ok=True)
    for name, (title, body) in sorted(PAGES.items()):
        html = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                "<meta name=\"viewport\" content=\"width=device-width\">\n"
                "<title>%s</title>\n%s\n</head><body>\n<h1 style=\"display:none\">%s</h1>%s</body></html>\n"
                % (title, STYLE, title, body))
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write(html)
    # The more-apps page, at the path the game's page address names.
    with open(os.path.join(out, "index1.html"), "w", encoding="utf-8") as f:
        f.write(more_apps_html())
